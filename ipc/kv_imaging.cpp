// Imaging calls.
#include "ipc/kv.h"
#include "ipc/kvcall.h"

using kv::c0;

int KV_GetImagingSettings(ONVIF_IMAGING_SETTINGS_S* rec) { return c0(kv::exchange<kv::GetImagingSettings>(rec)); }
int KV_SetImagingSettings(const ONVIF_IMAGING_SETTINGS_S* rec) {
  return c0(kv::set<kv::SetImagingSettings>(rec));
}
int KV_GetImagingOptions(ONVIF_IMAGING_OPTIONS_S* rec) { return c0(kv::exchange<kv::GetImagingOptions>(rec)); }
int KV_ImagingMove(ONVIF_IMAGING_MOVE_S* rec) { return c0(kv::exchange<kv::ImagingMove>(rec)); }
int KV_GetMoveOptions(ONVIF_IMAGING_MOVE_OPTIONS_S* rec) { return c0(kv::exchange<kv::GetMoveOptions>(rec)); }
int KV_ImagingStop(const ONVIF_IMAGING_MOVE_OPTIONS_S* rec) { return c0(kv::set<kv::ImagingStop>(rec)); }
int KV_GetImagingStatus(ONVIF_IMAGING_STATUS_S* rec) { return c0(kv::exchange<kv::GetImagingStatus>(rec)); }
