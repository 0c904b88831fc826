// Event calls.
#include "ipc/kv.h"
#include "ipc/kvcall.h"

using kv::c0;

int KV_CreatePullPointSubscription(const ONVIF_EVENT_SUBSCRIPTION_S* rec) {
  return c0(kv::set<kv::CreatePullPointSubscription>(rec));
}
int KV_PullMessages(ONVIF_EVENT_MESSAGES_S* rec) { return c0(kv::get<kv::PullMessages>(rec)); }
int KV_SetSynchronizationPoint() { return c0(kv::signal<kv::SetSynchronizationPoint>()); }
int KV_GetEventProperties(ONVIF_EVENT_PROPERTIES_S* rec) { return c0(kv::get<kv::GetEventProperties>(rec)); }
