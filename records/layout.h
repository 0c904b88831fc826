// What the record headers records/device.h, media.h, ptz.h, imaging.h and
// events.h have in common.
//
// A record is the memory image of one message body exchanged with the
// configuration daemon, sent and received as is:
//
// - Integers are little-endian, the byte order of the camera (checked below).
// - Records are packed: no padding anywhere, each field sits at its fixed
//   offset, and every record header checks its size and every field's
//   offset at compile time.  A packed int32 member may be unaligned, so read
//   and assign it by value; do not bind a pointer or a reference to it.
// - Clear a record before use (`ONVIF_PROFILES_S p{};`): fields that nobody
//   fills then go out as zero or as the empty text.
// - A text field `char f[w]` holds at most w - 1 characters and its
//   terminating zero; write it with a copy bounded by sizeof(f) - 1 into the
//   cleared field.
// - Members named reservedNNN (NNN being the offset in the record) keep the
//   record's size; nobody reads or writes them.  Data is an opaque block.
// - Groups of fields are small nested structs (rec.Resolution.Width);
//   records that embed another record hold it as a member of that record
//   type (profile.VideoEncoderConfiguration.Multicast.Port).
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__,
              "the daemon records are little-endian memory images; this build needs a little-endian target");

// RECORD_SIZE(Rec, n): Rec is a plain struct of exactly n bytes.
#define RECORD_SIZE(Rec, n)                                                          \
  static_assert(sizeof(Rec) == (n), #Rec " must be " #n " bytes");                   \
  static_assert(std::is_trivially_copyable_v<Rec> && std::is_standard_layout_v<Rec>, \
                #Rec " must stay a plain struct")

// RECORD_AT(Rec, member, off): member (a dotted path into groups) starts at
// byte off of Rec.
#define RECORD_AT(Rec, member, off) \
  static_assert(offsetof(Rec, member) == (off), #Rec "." #member " must start at byte " #off)

#pragma pack(push, 1)
namespace records {

// A range as the imaging, PTZ and video source options carry it: minimum
// first.
struct Range {
  std::int32_t Min;
  std::int32_t Max;
};
RECORD_SIZE(Range, 8);
RECORD_AT(Range, Min, 0);
RECORD_AT(Range, Max, 4);

}  // namespace records
#pragma pack(pop)
