// Field lists of the daemon records.
//
// Every record of records/*.h has one field list: the wire name, offset,
// width and kind of each field, written once next to the record in
// records/<service>_fields.cpp.  The CGI itself never uses them; the daemon
// stand-in names fields in its state file with them, and the tests build and
// check records by field name.
//
// Names: a field's name is its name in the record's field list; grouped
// fields join the group names with dots ("Resolution.Width",
// "Multicast.Address.IPv4Address").  A field of kind record is a nested record
// (count > 1 for a fixed array of them, addressed as "entries[3]").  Reserved
// bytes are fields of kind bytes named "reserved<offset>", so that a list
// covers its record from byte 0 to its size without gap or overlap, in
// offset order.
//
// Getting the list of a record type: RecordOf<ONVIF_PROFILES_S>::info; by
// name: findrecord("ONVIF_PROFILES_S").
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string_view>
#include <type_traits>

#include "records/device.h"
#include "records/events.h"
#include "records/imaging.h"
#include "records/media.h"
#include "records/ptz.h"

// Every record type, once.  X(Rec) is expanded for each.
#define ONVIF_RECORDS(X)                        \
  X(ONVIF_SCOPE_S)                              \
  X(ONVIF_SCOPES_S)                             \
  X(ONVIF_CAPABILITIES_S)                       \
  X(ONVIF_HOSTNAME_S)                           \
  X(ONVIF_DNS_S)                                \
  X(ONVIF_NTP_S)                                \
  X(ONVIF_DYNAMICDNS_S)                         \
  X(ONVIF_NETWORK_INTERFACE_S)                  \
  X(ONVIF_NETWORK_PROTOCOL_S)                   \
  X(ONVIF_NETWORK_GATEWAY_S)                    \
  X(ONVIF_ZERO_CONFIGURATION_S)                 \
  X(ONVIF_IPADDRESS_FILTER_S)                   \
  X(ONVIF_DEVICE_INFORMATION_S)                 \
  X(ONVIF_SYSTEM_BACKUP_S)                      \
  X(ONVIF_DATE_TIME_S)                          \
  X(ONVIF_FACTORY_DEFAULT_S)                    \
  X(ONVIF_SUPPORT_INFORMATION_S)                \
  X(ONVIF_DP_ADDRESSES_S)                       \
  X(ONVIF_TEXT_MESSAGE_S)                       \
  X(ONVIF_PROFILES_S)                           \
  X(ONVIF_VIDEO_SOURCE_CONFIGURATION_S)         \
  X(ONVIF_AUDIO_SOURCE_CONFIGURATION_S)         \
  X(ONVIF_AUDIO_SOURCE_CONFIGURATION_FRAME_S)   \
  X(ONVIF_VIDEO_ENCODER_CONFIGURATION_S)        \
  X(ONVIF_AUDIO_ENCODER_CONFIGURATION_S)        \
  X(ONVIF_PROFILE_PTZ_CONFIGURATION_S)          \
  X(ONVIF_VIDEO_SOURCE_S)                       \
  X(ONVIF_VIDEO_SOURCE_CONFIGURATION_OPTIONS_S) \
  X(ONVIF_AUDIO_SOURCE_S)                       \
  X(ONVIF_AUDIO_SOURCE_CONFIGURATION_OPTIONS_S) \
  X(ONVIF_AUDIO_ENCODER_CONFIGURATION_OPTIONS_S) \
  X(ONVIF_STREAM_URI_S)                         \
  X(ONVIF_PROFILE_TOKEN_S)                      \
  X(ONVIF_OPAQUE_644_S)                         \
  X(ONVIF_OPAQUE_536_S)                         \
  X(ONVIF_PTZ_VECTOR_S)                         \
  X(ONVIF_PTZ_SPACES_S)                         \
  X(ONVIF_PTZ_NODE_S)                           \
  X(ONVIF_PTZ_CONFIGURATION_S)                  \
  X(ONVIF_PTZ_CONFIGURATION_OPTIONS_S)          \
  X(ONVIF_PTZ_MOVE_S)                           \
  X(ONVIF_PTZ_CONTINUOUS_MOVE_S)                \
  X(ONVIF_PTZ_STOP_S)                           \
  X(ONVIF_PTZ_STATUS_S)                         \
  X(ONVIF_PTZ_PRESET_S)                         \
  X(ONVIF_PTZ_AUXILIARY_S)                      \
  X(ONVIF_IMAGING_SETTINGS_S)                   \
  X(ONVIF_IMAGING_OPTIONS_S)                    \
  X(ONVIF_IMAGING_MOVE_S)                       \
  X(ONVIF_IMAGING_MOVE_OPTIONS_S)               \
  X(ONVIF_IMAGING_STATUS_S)                     \
  X(ONVIF_EVENT_SUBSCRIPTION_S)                 \
  X(ONVIF_EVENT_MESSAGES_S)                     \
  X(ONVIF_EVENT_PROPERTIES_S)

namespace records {

enum class FieldKind : std::uint8_t {
  text,    // zero-terminated text in a fixed field of `width` bytes
  int32,   // signed 32-bit little-endian
  u8,      // unsigned 8-bit
  record,  // nested record (or array of `count` records)
  bytes,   // opaque or reserved bytes
};

struct RecordInfo;

struct FieldInfo {
  const char* name;
  std::uint16_t offset;
  std::uint16_t width;  // bytes of the whole field (all elements for an array)
  FieldKind kind;
  std::uint8_t count;   // array elements for kind record, else 1
  const RecordInfo* record;  // kind record only
};

struct RecordInfo {
  const char* name;  // e.g. "ONVIF_SCOPES_S"
  std::uint16_t size;
  const FieldInfo* fields;  // in offset order
  std::uint16_t nfields;
};

// Every record type of ONVIF_RECORDS, in that order.
const RecordInfo* const* allrecords(std::size_t* count);
// The record type of that name, or nullptr.
const RecordInfo* findrecord(std::string_view name);

// Resolves a dotted field path ("VideoSourceConfiguration.Bounds.width",
// "entries[3].ScopeItem") to the leaf field and its absolute offset in the
// record.  Returns nullptr when the path names no field, when an index is
// out of range, or when it walks into an array of records without an index.
// A path may also end at a nested record ("PTZConfiguration", "entries[3]");
// the result is then that field of kind record, and *offset is where the
// addressed record (with an index, that element) starts.
const FieldInfo* findfield(const RecordInfo& rec, std::string_view path, std::size_t* offset);

// RecordOf<Rec>::info is the field list of record type Rec.  Only the types
// of ONVIF_RECORDS have one; the definitions are in records/*_fields.cpp.
template <typename T> struct RecordOf;
#define RECORDS_DECLARE_INFO(Rec) \
  template <> struct RecordOf<::Rec> { static const RecordInfo info; };
ONVIF_RECORDS(RECORDS_DECLARE_INFO)
#undef RECORDS_DECLARE_INFO

// ---- building the lists --------------------------------------------------

namespace detail {
template <typename M, typename = void> struct KindOf;
template <> struct KindOf<std::int32_t> { static constexpr FieldKind kind = FieldKind::int32; static constexpr std::uint8_t count = 1; };
template <> struct KindOf<std::uint8_t> { static constexpr FieldKind kind = FieldKind::u8; static constexpr std::uint8_t count = 1; };
template <std::size_t N> struct KindOf<char[N]> { static constexpr FieldKind kind = FieldKind::text; static constexpr std::uint8_t count = 1; };
template <std::size_t N> struct KindOf<std::uint8_t[N]> { static constexpr FieldKind kind = FieldKind::bytes; static constexpr std::uint8_t count = 1; };
template <typename R> struct KindOf<R, std::enable_if_t<std::is_class_v<R>>> { static constexpr FieldKind kind = FieldKind::record; static constexpr std::uint8_t count = 1; };
template <typename R, std::size_t N> struct KindOf<R[N], std::enable_if_t<std::is_class_v<R>>> { static constexpr FieldKind kind = FieldKind::record; static constexpr std::uint8_t count = N; };

// A group struct (Resolution, records::Range) has no RecordOf, so listing a
// group instead of its fields fails to compile here.
template <typename M> constexpr const RecordInfo* nested() {
  using E = std::remove_all_extents_t<M>;
  if constexpr (std::is_class_v<E>) return &RecordOf<E>::info; else return nullptr;
}
}  // namespace detail

}  // namespace records

// One entry of a field list: RECORD_FIELD(ONVIF_SCOPE_S, ScopeItem, "ScopeItem").
// member may be a dotted path into groups (Multicast.Address.Type).
#define RECORD_FIELD(Rec, member, wirename)                                                     \
  ::records::FieldInfo {                                                                        \
    wirename, static_cast<std::uint16_t>(offsetof(Rec, member)),                                \
        static_cast<std::uint16_t>(sizeof(Rec::member)),                                        \
        ::records::detail::KindOf<decltype(Rec::member)>::kind,                                 \
        ::records::detail::KindOf<decltype(Rec::member)>::count,                                \
        ::records::detail::nested<decltype(Rec::member)>()                                      \
  }

// A whole list, inside namespace records:
//
//   RECORD_BEGIN(ONVIF_SCOPE_S)
//     RECORD_MEMBER(ScopeDef),                // wire name "ScopeDef"
//     RECORD_MEMBER_AS(ScopeItem, "ScopeItem"),  // wire name given
//   RECORD_END(ONVIF_SCOPE_S)
//
// defines RecordOf<ONVIF_SCOPE_S>::info.  Between the two, R names the record.
#define RECORD_BEGIN(Rec)     \
  namespace {                 \
  namespace fields_##Rec {    \
  using R = ::Rec;            \
  constexpr ::records::FieldInfo list[] = {
#define RECORD_END(Rec)                                                                         \
  };                                                                                            \
  }                                                                                             \
  }                                                                                             \
  const ::records::RecordInfo RecordOf<::Rec>::info = {                                         \
      #Rec, static_cast<std::uint16_t>(sizeof(::Rec)), fields_##Rec::list,                      \
      static_cast<std::uint16_t>(std::size(fields_##Rec::list))};
#define RECORD_MEMBER(member) RECORD_FIELD(R, member, #member)
#define RECORD_MEMBER_AS(member, wirename) RECORD_FIELD(R, member, wirename)
