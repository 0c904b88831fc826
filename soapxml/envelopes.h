// Envelope forms and declaration sets shared by all response templates.
//
// A response document is one line: an XML declaration, an envelope start
// tag declaring one of the sets below, the body with one response element,
// the closing tags and, for most documents, a final CR LF.
#pragma once

#include "soapxml/namespaces.h"

#define XMLNS(prefix, uri) " xmlns:" prefix "=\"" uri "\""

// XML declarations
#define XML_DECL_STANDARD "<?xml version='1.0' encoding='utf-8'?>"
#define XML_DECL_UPPER "<?xml version='1.0' encoding='UTF-8'?>"
#define XML_DECL_LONG "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"

// Single declarations used by the standard and upper-case forms
#define DECL_SOAP XMLNS("soap", NS_SOAP_ENVELOPE)
#define DECL_TDS XMLNS("tds", NS_ONVIF_DEVICE)
#define DECL_TRT XMLNS("trt", NS_ONVIF_MEDIA)
#define DECL_TT XMLNS("tt", NS_ONVIF_SCHEMA)
#define DECL_TER XMLNS("ter", NS_ONVIF_ERROR)
#define DECL_XS_2000 XMLNS("xs", NS_XML_SCHEMA_2000)
#define DECL_XS_ONVIF XMLNS("xs", NS_ONVIF_SCHEMA)
#define DECL_WSADIS XMLNS("wsadis", NS_WS_ADDRESSING_2004)
#define DECL_D XMLNS("d", NS_WS_DISCOVERY)
#define DECL_TPTZ XMLNS("tptz", NS_ONVIF_PTZ20)
#define DECL_TIMG XMLNS("timg", NS_ONVIF_IMAGING20)

#define SOAP_ENVELOPE_START(decls) "<soap:Envelope" decls ">"
#define SOAP_BODY_START "<soap:Body>"
#define SOAP_END "</soap:Body></soap:Envelope>"
#define CRLF "\r\n"

// Envelope starts, declaration and start tag, by declaration set.
#define ENVELOPE_TDS XML_DECL_STANDARD SOAP_ENVELOPE_START(DECL_SOAP DECL_TDS)
#define ENVELOPE_TDS_TT XML_DECL_STANDARD SOAP_ENVELOPE_START(DECL_SOAP DECL_TDS DECL_TT)
#define ENVELOPE_SCOPES XML_DECL_STANDARD SOAP_ENVELOPE_START(DECL_SOAP DECL_TDS DECL_TT DECL_WSADIS DECL_D)
#define ENVELOPE_TDS_XS2000_TT XML_DECL_STANDARD SOAP_ENVELOPE_START(DECL_SOAP DECL_TDS DECL_XS_2000 DECL_TT)
#define ENVELOPE_UPPER_TDS_XS2000_TT XML_DECL_UPPER SOAP_ENVELOPE_START(DECL_SOAP DECL_TDS DECL_XS_2000 DECL_TT)
#define ENVELOPE_TDS_XSONVIF XML_DECL_STANDARD SOAP_ENVELOPE_START(DECL_SOAP DECL_TDS DECL_XS_ONVIF)
#define ENVELOPE_TRT XML_DECL_STANDARD SOAP_ENVELOPE_START(DECL_SOAP DECL_TRT)
#define ENVELOPE_MEDIA XML_DECL_STANDARD SOAP_ENVELOPE_START(DECL_SOAP DECL_TRT DECL_TDS DECL_XS_ONVIF DECL_TT)
#define ENVELOPE_FAULT XML_DECL_STANDARD SOAP_ENVELOPE_START(DECL_SOAP DECL_TER DECL_XS_2000)
// The standard form's fault also binds env, the prefix of its code values
// (xs:QName), to the SOAP envelope namespace.
#define DECL_ENV XMLNS("env", NS_SOAP_ENVELOPE)
#define ENVELOPE_FAULT_STANDARD XML_DECL_STANDARD SOAP_ENVELOPE_START(DECL_SOAP DECL_ENV DECL_TER DECL_XS_2000)
#define ENVELOPE_UPPER_TDS XML_DECL_UPPER SOAP_ENVELOPE_START(DECL_SOAP DECL_TDS)

// The standard form's media, PTZ and imaging envelopes: the service's own
// prefix (PTZ and imaging in their second version) and tt.
#define ENVELOPE_TRT_TT XML_DECL_STANDARD SOAP_ENVELOPE_START(DECL_SOAP DECL_TRT DECL_TT)
#define ENVELOPE_TPTZ_TT XML_DECL_STANDARD SOAP_ENVELOPE_START(DECL_SOAP DECL_TPTZ DECL_TT)
#define ENVELOPE_TIMG_TT XML_DECL_STANDARD SOAP_ENVELOPE_START(DECL_SOAP DECL_TIMG DECL_TT)

// The long form: SOAP-ENV envelope with many declarations, each separated by
// one blank.
#define LONG_BODY_START "<SOAP-ENV:Body>"
#define LONG_END "</SOAP-ENV:Body></SOAP-ENV:Envelope>"

#define LONGDECL_SOAP_ENV XMLNS("SOAP-ENV", NS_SOAP_ENVELOPE)
#define LONGDECL_SOAP_ENC XMLNS("SOAP-ENC", NS_SOAP_ENCODING)
#define LONGDECL_XSI XMLNS("xsi", NS_XML_SCHEMA_INSTANCE)
#define LONGDECL_XSD XMLNS("xsd", NS_XML_SCHEMA)

// Relay outputs: 32 declarations.
#define ENVELOPE_RELAY                                                                          \
  XML_DECL_LONG "<SOAP-ENV:Envelope" LONGDECL_SOAP_ENV LONGDECL_SOAP_ENC LONGDECL_XSI LONGDECL_XSD \
  XMLNS("tt", NS_ONVIF_SCHEMA) XMLNS("xmime", NS_XMLMIME) XMLNS("wsa", NS_WS_ADDRESSING)         \
  XMLNS("wstop", NS_WSN_TOPICS) XMLNS("wsrf", NS_WSRF_RESOURCE) XMLNS("wsrf-bf", NS_WSRF_BASEFAULTS) \
  XMLNS("d", NS_WS_DISCOVERY) XMLNS("wsa2", NS_WS_ADDRESSING_2004)                              \
  XMLNS("ns10", NS_ONVIF_EVENTS "/CreatePullPointBinding")                                      \
  XMLNS("ns11", NS_ONVIF_EVENTS "/PausableSubscriptionManagerBinding")                          \
  XMLNS("ns12", NS_ONVIF_NETWORK "RemoteDiscoveryBinding")                                      \
  XMLNS("ns13", NS_ONVIF_NETWORK "DiscoveryLookupBinding")                                      \
  XMLNS("dn", NS_ONVIF_NETWORK)                                                                  \
  XMLNS("ns2", NS_ONVIF_ANALYTICS "/RuleEngineBinding")                                         \
  XMLNS("ns3", NS_ONVIF_ANALYTICS "/AnalyticsEngineBinding")                                    \
  XMLNS("tan", NS_ONVIF_ANALYTICS)                                                               \
  XMLNS("ns4", NS_ONVIF_EVENTS "/PullPointSubscriptionBinding")                                 \
  XMLNS("ns5", NS_ONVIF_EVENTS "/EventBinding")                                                  \
  XMLNS("tev", NS_ONVIF_EVENTS)                                                                  \
  XMLNS("ns6", NS_ONVIF_EVENTS "/SubscriptionManagerBinding")                                   \
  XMLNS("ns7", NS_ONVIF_EVENTS "/NotificationProducerBinding")                                  \
  XMLNS("ns8", NS_ONVIF_EVENTS "/NotificationConsumerBinding")                                  \
  XMLNS("wsnt", NS_WSN_BASE)                                                                     \
  XMLNS("ns9", NS_ONVIF_EVENTS "/PullPointBinding")                                             \
  XMLNS("tds", NS_ONVIF_DEVICE) XMLNS("timg", NS_ONVIF_IMAGING) XMLNS("tptz", NS_ONVIF_PTZ)     \
  XMLNS("trt", NS_ONVIF_MEDIA) ">"

// Event service (CreatePullPointSubscription, PullMessages,
// GetEventProperties): 30 declarations.  The subscription id declares its
// own prefix dom0 on its element.
#define ENVELOPE_EVENT                                                                           \
  XML_DECL_LONG "<SOAP-ENV:Envelope" LONGDECL_SOAP_ENV LONGDECL_SOAP_ENC LONGDECL_XSI LONGDECL_XSD \
  XMLNS("c14n", NS_EXC_C14N) XMLNS("wsu", NS_WSS_UTILITY) XMLNS("ds", NS_XML_DSIG)              \
  XMLNS("wsse", NS_WSS_SECEXT) XMLNS("wsa5", NS_WS_ADDRESSING) XMLNS("xmime5", NS_XMLMIME)      \
  XMLNS("wsrf-bf", NS_WSRF_BASEFAULTS) XMLNS("wstop", NS_WSN_TOPICS) XMLNS("tt", NS_ONVIF_SCHEMA) \
  XMLNS("wsrf-r", NS_WSRF_RESOURCE)                                                              \
  XMLNS("tan1", NS_ONVIF_ANALYTICS "/RuleEngineBinding")                                        \
  XMLNS("tan", NS_ONVIF_ANALYTICS)                                                               \
  XMLNS("tan2", NS_ONVIF_ANALYTICS "/AnalyticsEngineBinding")                                   \
  XMLNS("tds", NS_ONVIF_DEVICE)                                                                  \
  XMLNS("tev1", NS_ONVIF_EVENTS "/NotificationProducerBinding")                                 \
  XMLNS("tev2", NS_ONVIF_EVENTS "/EventBinding")                                                 \
  XMLNS("tev3", NS_ONVIF_EVENTS "/SubscriptionManagerBinding")                                  \
  XMLNS("wsnt", NS_WSN_BASE)                                                                     \
  XMLNS("tev4", NS_ONVIF_EVENTS "/PullPointSubscriptionBinding")                                \
  XMLNS("tev", NS_ONVIF_EVENTS) XMLNS("timg", NS_ONVIF_IMAGING) XMLNS("tptz", NS_ONVIF_PTZ)     \
  XMLNS("trt", NS_ONVIF_MEDIA) XMLNS("ter", NS_ONVIF_ERROR) XMLNS("tns1", NS_ONVIF_TOPICS)       \
  XMLNS("tnsaxis", NS_DEVICE_TOPICS) ">"
#define LONG_HEADER_START "<SOAP-ENV:Header>"
#define LONG_HEADER_END "</SOAP-ENV:Header>"

// Envelopes of the standard form's service documents: GetServices names every
// service, and each service answers its GetServiceCapabilities (the event
// service's subscription manager too) in its own namespace.
#define DECL_TEV XMLNS("tev", NS_ONVIF_EVENTS)
#define ENVELOPE_SERVICES                                                                         \
  XML_DECL_STANDARD SOAP_ENVELOPE_START(DECL_SOAP DECL_TDS DECL_TT DECL_TRT DECL_TPTZ DECL_TIMG DECL_TEV \
                                        DECL_TR2 DECL_TMD)
#define ENVELOPE_TPTZ20 XML_DECL_STANDARD SOAP_ENVELOPE_START(DECL_SOAP DECL_TPTZ)
#define ENVELOPE_TIMG20 XML_DECL_STANDARD SOAP_ENVELOPE_START(DECL_SOAP DECL_TIMG)
#define ENVELOPE_TEV XML_DECL_STANDARD SOAP_ENVELOPE_START(DECL_SOAP DECL_TEV)
// The second media service's and the device I/O service's documents.
#define DECL_TR2 XMLNS("tr2", NS_ONVIF_MEDIA20)
#define DECL_TMD XMLNS("tmd", NS_ONVIF_DEVICEIO)
#define ENVELOPE_TR2_TT XML_DECL_STANDARD SOAP_ENVELOPE_START(DECL_SOAP DECL_TR2 DECL_TT)
#define ENVELOPE_TMD_TT XML_DECL_STANDARD SOAP_ENVELOPE_START(DECL_SOAP DECL_TMD DECL_TT)
