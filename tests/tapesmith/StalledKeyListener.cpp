// SPDX-License-Identifier: MIT
// A keystroke listener that never answers: it registers with the desktop's
// device event controller as a screen reader does, says so on standard
// output, and then takes every key it is offered without ever answering,
// until it is killed.
#include <gio/gio.h>

#include <stdio.h>

namespace {

// The call as the registry makes it, which is not what it says it takes.
const char* const kListenerXml = R"xml(<node>
<interface name="org.a11y.atspi.DeviceEventListener">
  <method name="NotifyEvent"><arg direction="in" type="(uiuuisb)"/><arg direction="out" type="b"/></method>
</interface>
</node>)xml";
const char* const kListenerPath = "/org/a11y/atspi/listeners/stalled";

// Keeps the call and never answers it.
void
TakeKey(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant*,
	GDBusMethodInvocation*, gpointer)
{
}

int
Fail(const char* what, GError* error)
{
	fprintf(stderr, "stalled-key-listener: %s: %s\n", what,
		error != NULL ? error->message : "no reason given");
	return 1;
}

}	// namespace

int
main()
{
	GError* error = NULL;
	GDBusConnection* session = g_bus_get_sync(G_BUS_TYPE_SESSION, NULL, &error);
	if (session == NULL)
		return Fail("cannot reach the session bus", error);
	GVariant* reply = g_dbus_connection_call_sync(session, "org.a11y.Bus", "/org/a11y/bus",
		"org.a11y.Bus", "GetAddress", NULL, G_VARIANT_TYPE("(s)"), G_DBUS_CALL_FLAGS_NONE, 5000,
		NULL, &error);
	if (reply == NULL)
		return Fail("cannot find the accessibility bus", error);
	const char* address = NULL;
	g_variant_get(reply, "(&s)", &address);
	GDBusConnection* bus = g_dbus_connection_new_for_address_sync(address,
		GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT
			| G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION), NULL, NULL, &error);
	if (bus == NULL)
		return Fail("cannot connect to the accessibility bus", error);

	GDBusNodeInfo* info = g_dbus_node_info_new_for_xml(kListenerXml, NULL);
	static const GDBusInterfaceVTable kVTable = {TakeKey, NULL, NULL, {}};
	if (g_dbus_connection_register_object(bus, kListenerPath, info->interfaces[0], &kVTable,
			NULL, NULL, &error) == 0)
		return Fail("cannot export the listener", error);
	// Every key, pressed and released (a mask, whatever the controller's
	// introspection data says), synchronously and able to consume it.
	const guint32 kPressedAndReleased = (1u << 0) | (1u << 1);
	GVariant* registered = g_dbus_connection_call_sync(bus, "org.a11y.atspi.Registry",
		"/org/a11y/atspi/registry/deviceeventcontroller", "org.a11y.atspi.DeviceEventController",
		"RegisterKeystrokeListener", g_variant_new("(o@a(iisi)uu(bbb))", kListenerPath,
			g_variant_new_array(G_VARIANT_TYPE("(iisi)"), NULL, 0), 0u, kPressedAndReleased,
			TRUE, TRUE, FALSE),
		G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, 5000, NULL, &error);
	if (registered == NULL)
		return Fail("cannot register with the device event controller", error);
	puts("listening");
	fflush(stdout);
	g_main_loop_run(g_main_loop_new(NULL, FALSE));
	return 0;
}
