// Commands the daemon understands but no operation sends.
#include <cstring>

#include "ipc/kv.h"
#include "ipc/kvcall.h"

using kv::c0;

int KV_Command112(const ONVIF_OPAQUE_644_S* rec) { return c0(kv::set<kv::Command112>(rec)); }
int KV_Command113(const ONVIF_OPAQUE_644_S* rec) { return c0(kv::set<kv::Command113>(rec)); }
int KV_Command114(const ONVIF_OPAQUE_536_S* rec) { return c0(kv::set<kv::Command114>(rec)); }
int KV_Command115(const ONVIF_OPAQUE_536_S* rec) { return c0(kv::set<kv::Command115>(rec)); }

int KV_Command255(const char* text) {
  if (text == nullptr) return -1;
  ONVIF_TEXT_MESSAGE_S message{};
  const std::size_t length = strnlen(text, sizeof message.Text);
  if (length >= sizeof message.Text) return -1;  // 2048 characters or more: refused unsent
  message.Size = static_cast<std::int32_t>(sizeof message);
  message.Length = static_cast<std::int32_t>(length);
  std::memcpy(message.Text, text, length);
  return c0(kv::set<kv::Command255>(&message));
}
