// The snapshot address of a media profile.
//
// The web server names it with ONVIF_SNAPSHOT_URI: a URL in which "%t"
// stands for the profile token.  A value that begins with "/" is a path on
// the device and is put behind the address the request came to (scheme,
// host, port).  Without a plausible value the device has no snapshot.
#pragma once

#include <cstddef>
#include <string_view>

namespace media {

inline constexpr const char kSnapshotVariable[] = "ONVIF_SNAPSHOT_URI";

// The snapshot address of the profile `token` (the token percent-encoded
// wherever "%t" stands), zero-terminated in out.  Returns its length; 0
// when the device has no snapshot (the variable is unset or empty, or its
// value is refused, with one line on standard error); -1 when the address
// does not fit in cap - 1 characters (out is then empty).
int snapshoturi(std::string_view token, char* out, std::size_t cap);

// Whether the device has a snapshot address (what snapshoturi would give a
// length for), for the service capabilities.
bool hassnapshot();

// The composition itself: pattern as above, origin the device's own address
// without a path ("http://host[:port]").  Returns as snapshoturi; 0 when
// the pattern is not a plausible http(s) URL or device path.
int composesnapshoturi(std::string_view pattern, std::string_view token, std::string_view origin, char* out,
                       std::size_t cap);

}  // namespace media
