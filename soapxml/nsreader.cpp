#include "soapxml/nsreader.h"

namespace soapxml {

namespace {

constexpr std::string_view kXmlPrefixUri = "http://www.w3.org/XML/1998/namespace";

bool isspace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Name characters: anything that cannot end or split a name.  Non-ASCII
// bytes (UTF-8) count as name characters.
bool isnamechar(char c) {
  return !isspace(c) && c != '<' && c != '>' && c != '/' && c != '=' && c != '"' && c != '\'' && c != '&' &&
         c != '!' && c != '?' && c != 0;
}

bool validqname(std::string_view q) {
  if (q.empty()) return false;
  const std::size_t colon = q.find(':');
  if (colon == std::string_view::npos) return true;
  return colon > 0 && colon + 1 < q.size() && q.find(':', colon + 1) == std::string_view::npos;
}

}  // namespace

void splitqname(std::string_view qname, std::string_view* prefix, std::string_view* local) {
  const std::size_t colon = qname.find(':');
  if (colon == std::string_view::npos) {
    *prefix = {};
    *local = qname;
  } else {
    *prefix = qname.substr(0, colon);
    *local = qname.substr(colon + 1);
  }
}

bool NsReader::resolve(std::string_view prefix, std::string_view* uri) const {
  if (prefix == "xml") {
    *uri = kXmlPrefixUri;
    return true;
  }
  for (int i = ndecls_ - 1; i >= 0; --i) {
    if (decls_[i].prefix == prefix) {
      *uri = decls_[i].uri;
      // xmlns:p="" is not allowed in XML 1.0; xmlns="" undeclares the default.
      return !(uri->empty() && !prefix.empty());
    }
  }
  if (prefix.empty()) {
    *uri = {};
    return true;
  }
  return false;
}

bool NsReader::attribute(std::string_view ns, std::string_view local, std::string_view* value) const {
  for (int i = 0; i < nattrs_; ++i) {
    std::string_view p, l;
    splitqname(attrs_[i].qname, &p, &l);
    if (l != local) continue;
    std::string_view u;
    if (p.empty()) {
      u = {};  // unprefixed attributes are in no namespace
    } else if (!resolve(p, &u)) {
      continue;
    }
    if (u == ns) {
      *value = attrs_[i].value;
      return true;
    }
  }
  return false;
}

// Entity and character references must be complete and known; '<' may not
// appear (the caller has already cut text at '<').
bool NsReader::checktext(std::string_view s) const {
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '<') return false;
    if (s[i] != '&') continue;
    const std::size_t semi = s.find(';', i);
    if (semi == std::string_view::npos || semi - i > 10) return false;
    const std::string_view ref = s.substr(i + 1, semi - i - 1);
    if (ref == "amp" || ref == "lt" || ref == "gt" || ref == "quot" || ref == "apos") {
      i = semi;
      continue;
    }
    if (ref.size() < 2 || ref[0] != '#') return false;
    const bool hex = ref[1] == 'x';
    const std::string_view digits = ref.substr(hex ? 2 : 1);
    if (digits.empty()) return false;
    for (char c : digits) {
      const bool dec = c >= '0' && c <= '9';
      const bool hx = dec || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
      if (!(hex ? hx : dec)) return false;
    }
    i = semi;
  }
  return true;
}

bool NsReader::skipmisc() {
  for (;;) {
    while (pos_ < doc_.size() && isspace(doc_[pos_])) ++pos_;
    const std::string_view rest = doc_.substr(pos_);
    if (rest.substr(0, 4) == "<!--") {
      const std::size_t end = rest.find("-->", 4);
      if (end == std::string_view::npos) return false;
      pos_ += end + 3;
    } else if (rest.substr(0, 2) == "<?") {
      const std::size_t end = rest.find("?>", 2);
      if (end == std::string_view::npos) return false;
      pos_ += end + 2;
    } else {
      return true;
    }
  }
}

NsReader::Event NsReader::next() {
  if (state_ == kError || state_ == kDone) return state_;
  nattrs_ = 0;
  text_ = {};
  if (pendingend_) {  // the end of an empty element <a/>
    pendingend_ = false;
    std::string_view p;
    splitqname(open_[depth_], &p, &local_);
    if (!resolve(p, &ns_)) return fail();
    while (ndecls_ > 0 && decls_[ndecls_ - 1].depth == depth_) --ndecls_;
    --depth_;
    if (depth_ == 0) return state_ = kDone;
    return state_ = kEnd;
  }
  if (!started_) {
    if (doc_.substr(0, 3) == "\xEF\xBB\xBF") pos_ = 3;  // a UTF-8 byte order mark
    if (!skipmisc()) return fail();
    if (pos_ >= doc_.size() || doc_[pos_] != '<') return fail();
    started_ = true;
    return starttag();
  }
  if (pos_ >= doc_.size()) return fail();  // the document ends inside the root element
  if (doc_[pos_] != '<') {
    std::size_t end = doc_.find('<', pos_);
    if (end == std::string_view::npos) return fail();
    text_ = doc_.substr(pos_, end - pos_);
    if (!checktext(text_)) return fail();
    pos_ = end;
    return state_ = kText;
  }
  const std::string_view rest = doc_.substr(pos_);
  if (rest.substr(0, 4) == "<!--") {
    const std::size_t end = rest.find("-->", 4);
    if (end == std::string_view::npos) return fail();
    pos_ += end + 3;
    return next();
  }
  if (rest.substr(0, 2) == "<?") {
    const std::size_t end = rest.find("?>", 2);
    if (end == std::string_view::npos) return fail();
    pos_ += end + 2;
    return next();
  }
  if (rest.substr(0, 2) == "<!") return fail();  // CDATA, DOCTYPE
  if (rest.substr(0, 2) == "</") return endtag();
  return starttag();
}

NsReader::Event NsReader::starttag() {
  if (depth_ >= kNsMaxDepth) return fail();
  std::size_t i = pos_ + 1;
  const std::size_t namestart = i;
  while (i < doc_.size() && isnamechar(doc_[i])) ++i;
  const std::string_view qname = doc_.substr(namestart, i - namestart);
  if (!validqname(qname)) return fail();
  const int depth = depth_ + 1;
  nattrs_ = 0;
  bool empty = false;
  for (;;) {
    const std::size_t before = i;
    while (i < doc_.size() && isspace(doc_[i])) ++i;
    if (i >= doc_.size()) return fail();
    if (doc_[i] == '>') {
      ++i;
      break;
    }
    if (doc_[i] == '/') {
      if (i + 1 >= doc_.size() || doc_[i + 1] != '>') return fail();
      i += 2;
      empty = true;
      break;
    }
    if (i == before) return fail();  // attributes are separated by white space
    const std::size_t an = i;
    while (i < doc_.size() && isnamechar(doc_[i])) ++i;
    const std::string_view aname = doc_.substr(an, i - an);
    if (!validqname(aname)) return fail();
    while (i < doc_.size() && isspace(doc_[i])) ++i;
    if (i >= doc_.size() || doc_[i] != '=') return fail();
    ++i;
    while (i < doc_.size() && isspace(doc_[i])) ++i;
    if (i >= doc_.size() || (doc_[i] != '"' && doc_[i] != '\'')) return fail();
    const char quote = doc_[i++];
    const std::size_t close = doc_.find(quote, i);
    if (close == std::string_view::npos) return fail();
    const std::string_view value = doc_.substr(i, close - i);
    if (!checktext(value)) return fail();
    i = close + 1;
    for (int k = 0; k < nattrs_; ++k)
      if (attrs_[k].qname == aname) return fail();  // an attribute given twice
    if (aname == "xmlns" || aname.substr(0, 6) == "xmlns:") {
      if (ndecls_ >= kNsMaxDeclarations) return fail();
      const std::string_view prefix = aname.size() > 5 ? aname.substr(6) : std::string_view();
      if (prefix == "xmlns" || prefix == "xml") return fail();
      decls_[ndecls_++] = Declaration{prefix, value, depth};
    }
    if (nattrs_ >= kNsMaxAttributes) return fail();
    attrs_[nattrs_++] = Attribute{aname, value};
  }
  depth_ = depth;
  open_[depth_] = qname;
  pos_ = i;
  std::string_view p;
  splitqname(qname, &p, &local_);
  if (!resolve(p, &ns_)) return fail();
  // Every prefixed attribute name must be declared too.
  for (int k = 0; k < nattrs_; ++k) {
    std::string_view ap, al, u;
    splitqname(attrs_[k].qname, &ap, &al);
    if (!ap.empty() && ap != "xmlns" && !resolve(ap, &u)) return fail();
  }
  pendingend_ = empty;
  return state_ = kStart;
}

NsReader::Event NsReader::endtag() {
  std::size_t i = pos_ + 2;
  const std::size_t namestart = i;
  while (i < doc_.size() && isnamechar(doc_[i])) ++i;
  const std::string_view qname = doc_.substr(namestart, i - namestart);
  while (i < doc_.size() && isspace(doc_[i])) ++i;
  if (i >= doc_.size() || doc_[i] != '>') return fail();
  if (depth_ == 0 || qname != open_[depth_]) return fail();
  pos_ = i + 1;
  std::string_view p;
  splitqname(qname, &p, &local_);
  if (!resolve(p, &ns_)) return fail();
  while (ndecls_ > 0 && decls_[ndecls_ - 1].depth == depth_) --ndecls_;
  --depth_;
  if (depth_ == 0) return state_ = kDone;
  return state_ = kEnd;
}

}  // namespace soapxml
