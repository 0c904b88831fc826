// Helpers of the standard answer form shared by the device and event
// service templates.
#pragma once

namespace device {

// A daemon flag as an xs:boolean: any value but 0 is true.
inline const char* xsbool(int flag) { return flag != 0 ? "true" : "false"; }

}  // namespace device
