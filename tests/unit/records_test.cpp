// The field lists of the daemon records: each covers its record exactly,
// matches its C++ type, and findfield resolves paths to the right bytes.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "records/recordinfo.h"

namespace {

using records::FieldInfo;
using records::FieldKind;
using records::RecordInfo;

// The fields of rec, in list order, tile bytes 0 to rec.size; nested records
// are checked the same way.
void checktiling(const RecordInfo& rec) {
  SCOPED_TRACE(rec.name);
  ASSERT_GT(rec.nfields, 0);
  std::size_t end = 0;
  std::set<std::string> names;
  for (std::size_t i = 0; i < rec.nfields; ++i) {
    const FieldInfo& f = rec.fields[i];
    SCOPED_TRACE(f.name);
    EXPECT_EQ(f.offset, end) << "gap or overlap before this field";
    EXPECT_GT(f.width, 0);
    EXPECT_TRUE(names.insert(f.name).second) << "duplicate name";
    if (f.kind == FieldKind::record) {
      ASSERT_NE(f.record, nullptr);
      EXPECT_GE(f.count, 1);
      EXPECT_EQ(f.width, f.count * f.record->size);
      checktiling(*f.record);
    } else {
      EXPECT_EQ(f.record, nullptr);
      EXPECT_EQ(f.count, 1);
    }
    if (f.kind == FieldKind::int32) {
      EXPECT_EQ(f.width, 4);
    }
    if (f.kind == FieldKind::u8) {
      EXPECT_EQ(f.width, 1);
    }
    const std::string name = f.name;
    if (name.rfind("reserved", 0) == 0) {
      EXPECT_EQ(f.kind, FieldKind::bytes);
      EXPECT_EQ(name, "reserved" + std::to_string(f.offset));
    }
    end = f.offset + f.width;
  }
  EXPECT_EQ(end, rec.size);
}

TEST(Records, EveryListCoversItsRecordExactly) {
  std::size_t count = 0;
  const RecordInfo* const* all = records::allrecords(&count);
  ASSERT_GT(count, 0u);
  for (std::size_t i = 0; i < count; ++i) checktiling(*all[i]);
}

TEST(Records, ListsMatchTheirTypes) {
  std::size_t count = 0;
  records::allrecords(&count);
  std::size_t listed = 0;
  std::set<std::string> names;
#define CHECK_RECORD(Rec)                                                   \
  ++listed;                                                                 \
  EXPECT_STREQ(records::RecordOf<Rec>::info.name, #Rec);                    \
  EXPECT_EQ(records::RecordOf<Rec>::info.size, sizeof(Rec)) << #Rec;        \
  EXPECT_EQ(records::findrecord(#Rec), &records::RecordOf<Rec>::info) << #Rec; \
  EXPECT_TRUE(names.insert(#Rec).second) << #Rec " listed twice";
  ONVIF_RECORDS(CHECK_RECORD)
#undef CHECK_RECORD
  EXPECT_EQ(listed, count);
  EXPECT_EQ(records::findrecord("ONVIF_NO_SUCH_S"), nullptr);
}

// Every field of every list is found again by its own name, at its offset.
TEST(Records, EveryFieldFindsItself) {
  std::size_t count = 0;
  const RecordInfo* const* all = records::allrecords(&count);
  for (std::size_t i = 0; i < count; ++i) {
    for (std::size_t k = 0; k < all[i]->nfields; ++k) {
      const FieldInfo& f = all[i]->fields[k];
      std::size_t offset = 0;
      EXPECT_EQ(records::findfield(*all[i], f.name, &offset), &f) << all[i]->name << " " << f.name;
      EXPECT_EQ(offset, f.offset) << all[i]->name << " " << f.name;
    }
  }
}

struct PathCase {
  const char* record;
  const char* path;
  std::size_t offset;
  std::size_t width;
  FieldKind kind;
};

TEST(Records, PathsResolveToDocumentedOffsets) {
  const PathCase cases[] = {
      {"ONVIF_PROFILES_S", "index", 0, 4, FieldKind::int32},
      {"ONVIF_PROFILES_S", "token", 4, 64, FieldKind::text},
      {"ONVIF_PROFILES_S", "Name", 68, 64, FieldKind::text},
      {"ONVIF_PROFILES_S", "VideoSourceConfiguration.Bounds.width", 132 + 204, 4, FieldKind::int32},
      {"ONVIF_PROFILES_S", "AudioSourceConfiguration.SourceToken", 344 + 132, 64, FieldKind::text},
      {"ONVIF_PROFILES_S", "VideoEncoderConfiguration.Multicast.Port", 544 + 616, 4, FieldKind::int32},
      {"ONVIF_PROFILES_S", "VideoEncoderConfiguration.Multicast.Address.IPv4Address", 544 + 420, 64, FieldKind::text},
      {"ONVIF_PROFILES_S", "AudioEncoderConfiguration.ForcePersistence", 1228 + 532, 4, FieldKind::int32},
      {"ONVIF_PROFILES_S", "PTZConfiguration.ZoomLimits.XRange.Min", 1764 + 804, 4, FieldKind::int32},
      {"ONVIF_PROFILES_S", "PTZConfiguration", 1764, 808, FieldKind::record},
      {"ONVIF_SCOPES_S", "entries[0].ScopeDef", 0, 4, FieldKind::int32},
      {"ONVIF_SCOPES_S", "entries[7].ScopeItem", 7 * 68 + 4, 64, FieldKind::text},
      {"ONVIF_SCOPES_S", "entries[3]", 3 * 68, 544, FieldKind::record},
      {"ONVIF_SCOPES_S", "reserved544", 544, 4, FieldKind::bytes},
      {"ONVIF_VIDEO_SOURCE_S", "Imaging.BacklightCompensation.Mode", 140, 64, FieldKind::text},
      {"ONVIF_VIDEO_SOURCE_S", "Imaging.Brightness", 208, 4, FieldKind::int32},
      {"ONVIF_VIDEO_SOURCE_S", "Imaging.Exposure.Window.left", 360, 4, FieldKind::int32},
      {"ONVIF_VIDEO_SOURCE_S", "Imaging.WhiteBalance.CbGain", 676, 4, FieldKind::int32},
      {"ONVIF_CAPABILITIES_S", "Security.TLS1.1", 288, 1, FieldKind::u8},
      {"ONVIF_CAPABILITIES_S", "Security.X.509Token", 292, 1, FieldKind::u8},
      {"ONVIF_CAPABILITIES_S", "System.SupportedVersions.Minor", 276, 4, FieldKind::int32},
      {"ONVIF_NTP_S", "Second.DNSname", 452, 64, FieldKind::text},
      {"ONVIF_PTZ_NODE_S", "SupportedPTZSpaces.ZoomSpeedSpace.XRange.Max", 128 + 1108, 4, FieldKind::int32},
      {"ONVIF_PTZ_NODE_S", "selector", 1376, 4, FieldKind::int32},
      {"ONVIF_PTZ_NODE_S", "continuation", 1380, 4, FieldKind::int32},
      {"ONVIF_PTZ_CONFIGURATION_S", "DefaultPTZSpeed.Zoom.space", 960 + 140, 128, FieldKind::text},
      {"ONVIF_PTZ_CONFIGURATION_S", "selector", 1444, 4, FieldKind::int32},
      {"ONVIF_PTZ_PRESET_S", "listedPosition.PanTilt.y", 588 + 4, 4, FieldKind::int32},
      {"ONVIF_PTZ_PRESET_S", "continuation", 924, 4, FieldKind::int32},
      {"ONVIF_IMAGING_OPTIONS_S", "WhiteBalance.YbGain.Max", 668, 4, FieldKind::int32},
      {"ONVIF_AUDIO_SOURCE_CONFIGURATION_FRAME_S", "Configuration.SourceToken", 132, 64, FieldKind::text},
      {"ONVIF_EVENT_MESSAGES_S", "DataItem.Value", 768, 64, FieldKind::text},
  };
  for (const PathCase& c : cases) {
    SCOPED_TRACE(std::string(c.record) + " " + c.path);
    const RecordInfo* rec = records::findrecord(c.record);
    ASSERT_NE(rec, nullptr);
    std::size_t offset = 0;
    const FieldInfo* f = records::findfield(*rec, c.path, &offset);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(offset, c.offset);
    EXPECT_EQ(f->width, c.width);
    EXPECT_EQ(f->kind, c.kind);
  }
}

TEST(Records, UnknownPathsGiveNull) {
  const RecordInfo& profiles = records::RecordOf<ONVIF_PROFILES_S>::info;
  const RecordInfo& scopes = records::RecordOf<ONVIF_SCOPES_S>::info;
  std::size_t offset = 12345;
  const char* const bad_profile_paths[] = {
      "", "tok", "tokenX", "token.x", "Nothing", "VideoSourceConfiguration.", "VideoSourceConfiguration.Bounds",
      "VideoSourceConfiguration.Bounds.depth", "PTZConfiguration.ZoomLimits.XRange", "VideoSourceConfiguration[1].token",
      "VideoEncoderConfiguration..token",
  };
  for (const char* path : bad_profile_paths) {
    EXPECT_EQ(records::findfield(profiles, path, &offset), nullptr) << path;
  }
  const char* const bad_scope_paths[] = {
      "entries[8].ScopeItem", "entries[300].ScopeItem", "entries[].ScopeItem", "entries[x].ScopeItem",
      "entries[3", "entries[3]ScopeItem", "entries.ScopeItem", "entries[3].Nothing", "entries[-1].ScopeDef",
  };
  for (const char* path : bad_scope_paths) {
    EXPECT_EQ(records::findfield(scopes, path, &offset), nullptr) << path;
  }
  EXPECT_EQ(offset, 12345u);
}

}  // namespace
