#include "services/events/subscriptions.h"

#include <cstring>

#include "cgi/intake.h"
#include "cgi/params.h"
#include "ipc/kv.h"
#include "cgi/address.h"
#include "services/events/eventtime.h"
#include "soapxml/namespaces.h"

namespace events {

namespace {

// A decimal id of 1 to 9 digits at text, ending at the text's end or '&'.
std::uint32_t parseid(const char* text) {
  std::uint32_t id = 0;
  int n = 0;
  for (; *text >= '0' && *text <= '9'; ++text) {
    if (++n > 9) return 0;
    id = id * 10 + static_cast<std::uint32_t>(*text - '0');
  }
  return n > 0 && (*text == 0 || *text == '&') ? id : 0;
}

// A CGI variable, or nullptr when the web server did not set it.
const char* servervariable(const char* name) {
  const char* v = cgi::cgigetenv(name);
  return std::strcmp(v, "(NULL)") == 0 ? nullptr : v;
}

constexpr const char kMessageStart[] =
    "<wsnt:NotificationMessage><wsnt:Topic Dialect=\"%s\">%s</wsnt:Topic><wsnt:Message>"
    "<tt:Message UtcTime=\"%s\"%-s><tt:Source>";
constexpr const char kItem[] = "<tt:SimpleItem Name=\"%s\" Value=\"%s\"/>";
constexpr const char kMessageData[] = "</tt:Source><tt:Data>";
constexpr const char kMessageEnd[] = "</tt:Data></tt:Message></wsnt:Message></wsnt:NotificationMessage>";
constexpr const char kInitialized[] = " PropertyOperation=\"Initialized\"";
constexpr const char kChanged[] = " PropertyOperation=\"Changed\"";

bool writeitem(soapxml::Writer& w, const runtime::EventItem& item) {
  return item.Name[0] == 0 || w.printf(kItem, item.Name, item.Value);
}

}  // namespace

std::uint32_t requestsubscription(cgi::Request& r) {
  const char* query = servervariable("QUERY_STRING");
  if (query != nullptr) {
    // The parameter at the start or after a '&'.
    for (const char* p = query; p != nullptr; p = std::strchr(p, '&')) {
      if (*p == '&') ++p;
      if (std::strncmp(p, kSubscriptionQuery, sizeof kSubscriptionQuery - 1) == 0)
        return parseid(p + sizeof kSubscriptionQuery - 1);
    }
  }
  if (cgi::readvalue(r, "SubscriptionId") > 0) return parseid(r.valuebuf);
  return 0;
}

bool subscriptionaddress(std::uint32_t id, char* out, std::size_t cap) {
  cgi::requestaddress(cgi::requestorigin(), cgi::kServicePath, out, cap);
  soapxml::Writer w(out, cap);
  return w.printf("?%s%d", kSubscriptionQuery, static_cast<int>(id));
}

void timetext(std::int64_t t, char* out, std::size_t cap) {
  if (!formattime(t, out, cap)) soapxml::copyfield(out, cap, "1970-01-01T00:00:00Z");
}

bool writemessage(soapxml::Writer& w, char* scratch, std::size_t cap, const runtime::EventMessage& m,
                  bool initialized, std::int64_t now) {
  char utc[32];
  const char* time = m.UtcTime;
  if (time[0] == 0) {
    timetext(now, utc, sizeof utc);
    time = utc;
  }
  const char* dialect = m.TopicDialect[0] != 0 ? m.TopicDialect : ONVIF_TOPIC_DIALECT_CONCRETESET;
  const char* operation = initialized ? kInitialized : m.property != 0 ? kChanged : "";
  // Built apart first: a message goes out whole or not at all.
  scratch[0] = 0;
  soapxml::Writer one(scratch, cap);
  bool ok = one.printf(kMessageStart, dialect, m.Topic, time, operation) && writeitem(one, m.SourceItem1) &&
            writeitem(one, m.SourceItem2) && one.put(kMessageData) && writeitem(one, m.DataItem) &&
            one.put(kMessageEnd);
  return ok && w.put(std::string_view(scratch, one.length()));
}

int ingestdaemon(runtime::Store& s) {
  return runtime::ingest(s, [](ONVIF_EVENT_MESSAGES_S* rec) { return KV_PullMessages(rec) >= 0 ? 0 : -1; });
}

}  // namespace events
