#include "tests/support/maxrecord.h"

#include <cstring>
#include <memory>

#include "cgi/dispatch.h"
#include "tests/support/fakedaemon.h"

namespace testsupport {

namespace {

void fill(const records::RecordInfo& rec, char* out) {
  for (std::uint16_t i = 0; i < rec.nfields; ++i) {
    const records::FieldInfo& f = rec.fields[i];
    char* at = out + f.offset;
    switch (f.kind) {
      case records::FieldKind::text:
        std::memset(at, 'W', f.width - 1u);
        at[f.width - 1] = 0;
        break;
      case records::FieldKind::int32: {
        const unsigned char minimum[4] = {0x00, 0x00, 0x00, 0x80};
        std::memcpy(at, minimum, 4);
        break;
      }
      case records::FieldKind::u8:
        *at = static_cast<char>(0xFF);
        break;
      case records::FieldKind::record:
        for (unsigned k = 0; k < f.count; ++k) fill(*f.record, at + k * f.record->size);
        break;
      case records::FieldKind::bytes:
        break;
    }
  }
}

}  // namespace

std::string maxedrecord(const records::RecordInfo& rec) {
  std::string out(rec.size, '\0');
  fill(rec, out.data());
  return out;
}

BoundsRun runwithmaxedrecords(const std::string& value,
                              const std::vector<std::pair<std::uint32_t, const records::RecordInfo*>>& replies,
                              cgi::Form form) {
  BoundsRun run;
  FakeDaemon daemon;
  for (const auto& [command, rec] : replies) daemon.script(command, Reply::record(maxedrecord(*rec)));
  if (!daemon.start(&run.error)) return run;
  auto request = std::make_unique<cgi::Request>();
  std::memset(request.get(), 0, sizeof(cgi::Request));
  request->form = form;
  run.outcome = cgi::handlepair(*request, "x", value.c_str());
  run.response.assign(request->response, strnlen(request->response, sizeof request->response));
  daemon.stop();
  return run;
}

}  // namespace testsupport
