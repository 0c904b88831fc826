// Namespace URIs of every response document, each written once.
//
// These are string-literal macros so that templates can be assembled from
// them at compile time ("..." NS_TDS "...").
#pragma once

// W3C
#define NS_SOAP_ENVELOPE "http://www.w3.org/2003/05/soap-envelope"
#define NS_SOAP_ENCODING "http://www.w3.org/2003/05/soap-encoding"
#define NS_XML_SCHEMA "http://www.w3.org/2001/XMLSchema"
#define NS_XML_SCHEMA_INSTANCE "http://www.w3.org/2001/XMLSchema-instance"
#define NS_XML_SCHEMA_2000 "http://www.w3.org/2000/10/XMLSchema"
#define NS_WS_ADDRESSING "http://www.w3.org/2005/08/addressing"
#define NS_XML_DSIG "http://www.w3.org/2000/09/xmldsig#"
#define NS_EXC_C14N "http://www.w3.org/2001/10/xml-exc-c14n#"
#define NS_XMLMIME "http://www.w3.org/2005/05/xmlmime"
#define NS_XOP_INCLUDE "http://www.w3.org/2004/08/xop/include"

// SOAP 1.2 node and role of the ultimate receiver.
#define SOAP_ULTIMATE_RECEIVER_NODE NS_SOAP_ENVELOPE "/node/ultimateReceiver"
#define SOAP_ULTIMATE_RECEIVER_ROLE NS_SOAP_ENVELOPE "/role/ultimateReceiver"

// xmlsoap.org member submissions
#define NS_WS_ADDRESSING_2004 "http://schemas.xmlsoap.org/ws/2004/08/addressing"
#define NS_WS_DISCOVERY "http://schemas.xmlsoap.org/ws/2005/04/discovery"
// WS-Discovery over SOAP-over-UDP: the To of multicast messages, the To of
// replies, the matching rules of Probe Scopes.
#define WSD_MULTICAST_TO "urn:schemas-xmlsoap-org:ws:2005:04:discovery"
#define WSA_2004_ANONYMOUS NS_WS_ADDRESSING_2004 "/role/anonymous"
#define WSD_MATCH_RFC3986 NS_WS_DISCOVERY "/rfc3986"
#define WSD_MATCH_RFC2396 NS_WS_DISCOVERY "/rfc2396"
#define WSD_MATCH_STRCMP0 NS_WS_DISCOVERY "/strcmp0"

// OASIS
#define NS_WSN_BASE "http://docs.oasis-open.org/wsn/b-2"
#define NS_WSN_TOPICS "http://docs.oasis-open.org/wsn/t-1"
#define NS_WSRF_RESOURCE "http://docs.oasis-open.org/wsrf/r-2"
#define NS_WSRF_BASEFAULTS "http://docs.oasis-open.org/wsrf/bf-2"
#define NS_WSS_SECEXT "http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-wssecurity-secext-1.0.xsd"
#define NS_WSS_UTILITY "http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-wssecurity-utility-1.0.xsd"
#define WSS_PASSWORD_DIGEST \
  "http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-username-token-profile-1.0#PasswordDigest"
#define WSN_TOPIC_DIALECT_SIMPLE NS_WSN_TOPICS "/TopicExpression/Simple"
#define WSN_TOPIC_DIALECT_CONCRETE NS_WSN_TOPICS "/TopicExpression/Concrete"
#define NS_WSN_BASE_WSDL "http://docs.oasis-open.org/wsn/bw-2"
#define WSN_NOTIFY_ACTION NS_WSN_BASE_WSDL "/NotificationConsumer/Notify"

// ONVIF
#define NS_ONVIF_ROOT "http://www.onvif.org"
#define NS_ONVIF_SCHEMA NS_ONVIF_ROOT "/ver10/schema"
#define NS_ONVIF_DEVICE NS_ONVIF_ROOT "/ver10/device/wsdl"
#define NS_ONVIF_MEDIA NS_ONVIF_ROOT "/ver10/media/wsdl"
#define NS_ONVIF_PTZ NS_ONVIF_ROOT "/ver10/ptz/wsdl"
#define NS_ONVIF_IMAGING NS_ONVIF_ROOT "/ver10/imaging/wsdl"
#define NS_ONVIF_EVENTS NS_ONVIF_ROOT "/ver10/events/wsdl"
#define NS_ONVIF_ANALYTICS NS_ONVIF_ROOT "/ver10/analytics/wsdl"
#define NS_ONVIF_ERROR NS_ONVIF_ROOT "/ver10/error"
#define NS_ONVIF_TOPICS NS_ONVIF_ROOT "/ver10/topics"
// The network namespace as discovery Types name it; the response envelopes
// use it with a trailing slash.
#define NS_ONVIF_NETWORK_WSDL NS_ONVIF_ROOT "/ver10/network/wsdl"
#define NS_ONVIF_NETWORK NS_ONVIF_NETWORK_WSDL "/"
// The imaging and PTZ services as ONVIF publishes them (and clients send
// them) in their second version; requests may use either version.
#define NS_ONVIF_IMAGING20 NS_ONVIF_ROOT "/ver20/imaging/wsdl"
#define NS_ONVIF_PTZ20 NS_ONVIF_ROOT "/ver20/ptz/wsdl"
// The second media service (H.265, profiles as configuration sets) and the
// device I/O service.
#define NS_ONVIF_MEDIA20 NS_ONVIF_ROOT "/ver20/media/wsdl"
#define NS_ONVIF_DEVICEIO NS_ONVIF_ROOT "/ver10/deviceIO/wsdl"
// Event topics and dialects.
#define ONVIF_TOPIC_NAMESPACE_LOCATION NS_ONVIF_ROOT "/onvif/ver10/topics/topicns.xml"
#define ONVIF_TOPIC_DIALECT_CONCRETESET NS_ONVIF_ROOT "/ver10/tev/topicExpression/ConcreteSet"
#define ONVIF_MESSAGE_FILTER_ITEMFILTER NS_ONVIF_ROOT "/ver10/tev/messageContentFilter/ItemFilter"
#define ONVIF_SCHEMA_LOCATION NS_ONVIF_ROOT "/onvif/ver10/schema/onvif.xsd"

// Our own fixed URIs: the namespace of the subscription id of the pull
// point (bound to dom0), and the namespace of the camera's own event topics
// (bound to tnsaxis) that the tampering, motion, I/O and audio topics use.
#define NS_DEVICE_EVENTS "http://ipcam.local/2011/event"
#define NS_DEVICE_TOPICS "http://ipcam.local/2009/topicns"
