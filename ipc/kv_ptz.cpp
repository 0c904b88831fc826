// PTZ calls.  Nodes, configurations and presets are listed with the list
// protocol (kv::list).
#include "ipc/kv.h"
#include "ipc/kvcall.h"

using kv::c0;

int KV_GetNodes(ONVIF_PTZ_NODE_S* rec, int selector) { return kv::list<kv::GetNodes>(rec, selector); }
int KV_GetPTZConfiguration(ONVIF_PTZ_CONFIGURATION_S* rec, int selector) {
  return kv::list<kv::GetPTZConfiguration>(rec, selector);
}
int KV_GetPTZConfigurationOptions(ONVIF_PTZ_CONFIGURATION_OPTIONS_S* rec) {
  return c0(kv::get<kv::GetPTZConfigurationOptions>(rec));
}
int KV_SetPTZConfiguration(const ONVIF_PTZ_CONFIGURATION_S* rec) {
  return c0(kv::set<kv::SetPTZConfiguration>(rec));
}
int KV_AbsoluteMove(const ONVIF_PTZ_MOVE_S* rec) { return c0(kv::set<kv::AbsoluteMove>(rec)); }
int KV_RelativeMove(const ONVIF_PTZ_MOVE_S* rec) { return c0(kv::set<kv::RelativeMove>(rec)); }
int KV_ContinuousMove(const ONVIF_PTZ_CONTINUOUS_MOVE_S* rec) { return c0(kv::set<kv::ContinuousMove>(rec)); }
int KV_PTZStop(const ONVIF_PTZ_STOP_S* rec) { return c0(kv::set<kv::PTZStop>(rec)); }
int KV_GetPTZStatus(ONVIF_PTZ_STATUS_S* rec) { return c0(kv::get<kv::GetPTZStatus>(rec)); }
int KV_SetPreset(const ONVIF_PTZ_PRESET_S* rec) { return c0(kv::set<kv::SetPreset>(rec)); }
int KV_GetPresets(ONVIF_PTZ_PRESET_S* rec, int selector) { return kv::list<kv::GetPresets>(rec, selector); }
int KV_GotoPreset(const ONVIF_PTZ_PRESET_S* rec) { return c0(kv::set<kv::GotoPreset>(rec)); }
int KV_RemovePreset(const ONVIF_PTZ_PRESET_S* rec) { return c0(kv::set<kv::RemovePreset>(rec)); }
int KV_GotoHomePosition(const ONVIF_PTZ_PRESET_S* rec) { return c0(kv::set<kv::GotoHomePosition>(rec)); }
int KV_SetHomePosition(const ONVIF_PTZ_PRESET_S* rec) { return c0(kv::set<kv::SetHomePosition>(rec)); }
int KV_SendAuxiliaryCommand(const ONVIF_PTZ_AUXILIARY_S* rec) {
  return c0(kv::set<kv::SendAuxiliaryCommand>(rec));
}
