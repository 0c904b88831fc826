# Install rules.  Components:
#   camera    what goes on the camera: device_service, the lighttpd endpoint
#             snippets and the HTTPS one, discoveryd and notifyd with their
#             BusyBox init scripts, discoveryd's defaults file, the
#             runtime directory's script and defaults file (make dist-arm,
#             make install-arm)
#   systemd   systemd units for discoveryd, notifyd and configd
#   configd   the stand-in configuration daemon and its init script, for
#             development machines; a camera has its own daemon
# The paths written into the snippets, scripts and units follow
# CMAKE_INSTALL_PREFIX as configured (make install PREFIX=...).
include(GNUInstallDirs)

set(CGI ${CMAKE_INSTALL_FULL_LIBEXECDIR}/onvif/device_service)
set(SOCKET ${CMAKE_INSTALL_FULL_RUNSTATEDIR}/onvif-fastcgi.socket)
set(SBINDIR ${CMAKE_INSTALL_FULL_SBINDIR})
set(RUNDIR ${CMAKE_INSTALL_FULL_RUNSTATEDIR})
set(STATEDIR ${CMAKE_INSTALL_FULL_LOCALSTATEDIR}/lib)
set(SYSCONFDIR ${CMAKE_INSTALL_FULL_SYSCONFDIR})
set(LIBEXECDIR ${CMAKE_INSTALL_FULL_LIBEXECDIR})
# The HTTPS snippet's placeholders: the integrator puts the camera's own
# certificate and key there.
set(HTTPSBIND ":443")
set(CERTIFICATE ${CMAKE_INSTALL_FULL_SYSCONFDIR}/onvif/tls/certificate.pem)
set(PRIVATEKEY ${CMAKE_INSTALL_FULL_SYSCONFDIR}/onvif/tls/key.pem)
set(ONVIF_DEPLOY_OUT ${CMAKE_BINARY_DIR}/deploy)
foreach(name onvif-cgi.conf onvif-fastcgi.conf onvif-https.conf init.d/configd init.d/discoveryd init.d/notifyd
             systemd/configd.service systemd/discoveryd.service systemd/notifyd.service runtimedir default/onvif)
  configure_file(${CMAKE_SOURCE_DIR}/deploy/${name}.in ${ONVIF_DEPLOY_OUT}/${name} @ONLY)
endforeach()

set(ONVIF_SCRIPT_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

install(TARGETS device_service RUNTIME DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/onvif COMPONENT camera)
install(FILES ${ONVIF_DEPLOY_OUT}/onvif-cgi.conf ${ONVIF_DEPLOY_OUT}/onvif-fastcgi.conf
              ${ONVIF_DEPLOY_OUT}/onvif-https.conf
        DESTINATION ${CMAKE_INSTALL_FULL_SYSCONFDIR}/lighttpd COMPONENT camera)
# The runtime directory: made by every init script and unit at start.
install(PROGRAMS ${ONVIF_DEPLOY_OUT}/runtimedir DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/onvif COMPONENT camera)
install(FILES ${ONVIF_DEPLOY_OUT}/default/onvif DESTINATION ${CMAKE_INSTALL_FULL_SYSCONFDIR}/default
        COMPONENT camera)

if(TARGET discoveryd)
  install(TARGETS discoveryd RUNTIME DESTINATION ${CMAKE_INSTALL_SBINDIR} COMPONENT camera)
  install(PROGRAMS ${ONVIF_DEPLOY_OUT}/init.d/discoveryd
          DESTINATION ${CMAKE_INSTALL_FULL_SYSCONFDIR}/init.d COMPONENT camera)
  install(FILES ${CMAKE_SOURCE_DIR}/deploy/default/onvif-discoveryd
          DESTINATION ${CMAKE_INSTALL_FULL_SYSCONFDIR}/default COMPONENT camera)
  install(FILES ${ONVIF_DEPLOY_OUT}/systemd/discoveryd.service
          DESTINATION ${CMAKE_INSTALL_PREFIX}/lib/systemd/system COMPONENT systemd)
endif()

if(TARGET notifyd)
  install(TARGETS notifyd RUNTIME DESTINATION ${CMAKE_INSTALL_SBINDIR} COMPONENT camera)
  install(PROGRAMS ${ONVIF_DEPLOY_OUT}/init.d/notifyd
          DESTINATION ${CMAKE_INSTALL_FULL_SYSCONFDIR}/init.d COMPONENT camera)
  install(FILES ${ONVIF_DEPLOY_OUT}/systemd/notifyd.service
          DESTINATION ${CMAKE_INSTALL_PREFIX}/lib/systemd/system COMPONENT systemd)
endif()

if(TARGET configd)
  install(TARGETS configd RUNTIME DESTINATION ${CMAKE_INSTALL_SBINDIR} COMPONENT configd)
  install(PROGRAMS ${ONVIF_DEPLOY_OUT}/init.d/configd
          DESTINATION ${CMAKE_INSTALL_FULL_SYSCONFDIR}/init.d COMPONENT configd)
  install(FILES ${ONVIF_DEPLOY_OUT}/systemd/configd.service
          DESTINATION ${CMAKE_INSTALL_PREFIX}/lib/systemd/system COMPONENT configd)
endif()

# An example credentials file, without any user: authentication stays off
# until the integrator makes the real one from it.  Readable by its owner
# only, as the real one must be.
install(FILES ${CMAKE_SOURCE_DIR}/deploy/users.example DESTINATION ${CMAKE_INSTALL_FULL_SYSCONFDIR}/onvif
        PERMISSIONS OWNER_READ OWNER_WRITE COMPONENT camera)
