#include "cgi/form.h"

#include <cstdio>
#include <cstring>

#include "cgi/intake.h"

namespace cgi {

Form requestform() {
  const char* value = cgigetenv(kFormVariable);
  if (std::strcmp(value, "standard") == 0) return Form::standard;
  if (std::strcmp(value, "(NULL)") != 0 && value[0] != 0 && std::strcmp(value, "specified") != 0)
    std::fputs("device_service: ONVIF_FORM is neither \"specified\" nor \"standard\"; the specified form answers\n",
               stderr);
  return Form::specified;
}

}  // namespace cgi
