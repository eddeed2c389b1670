// SPDX-License-Identifier: MIT
// A keystroke listener as a screen reader is one: it registers with the
// desktop's device event controller, says "listening" on standard output,
// and then, until it is killed, is offered every key pressed and released.
//
//   key-listener stall         takes every key and never answers
//   key-listener consume NAME  writes "pressed NAME" or "released NAME" for
//                              every key, and keeps the keys called NAME
//                              from the application
#include <gio/gio.h>

#include <stdio.h>
#include <string.h>

namespace {

// The call as the registry makes it, which is not what it says it takes.
const char* const kListenerXml = R"xml(<node>
<interface name="org.a11y.atspi.DeviceEventListener">
  <method name="NotifyEvent"><arg direction="in" type="(uiuuisb)"/><arg direction="out" type="b"/></method>
</interface>
</node>)xml";
const char* const kListenerPath = "/org/a11y/atspi/listeners/test";

// Keeps the call and never answers it.
void
StallKey(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant*,
	GDBusMethodInvocation*, gpointer)
{
}

// The key's type (0 pressed, 1 released), symbol, hardware code, modifiers,
// time, name or text, and whether it is text.
void
ConsumeNamedKey(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
	GVariant* parameters, GDBusMethodInvocation* invocation, gpointer data)
{
	const char* consumed = static_cast<const char*>(data);
	guint32 type, code, modifiers;
	gint32 keysym, time;
	const char* name;
	gboolean isText;
	g_variant_get(parameters, "((uiuui&sb))", &type, &keysym, &code, &modifiers, &time, &name,
		&isText);
	printf("%s %s\n", type == 0 ? "pressed" : "released", name);
	fflush(stdout);
	g_dbus_method_invocation_return_value(invocation,
		g_variant_new("(b)", strcmp(name, consumed) == 0));
}

int
Fail(const char* what, GError* error)
{
	fprintf(stderr, "key-listener: %s: %s\n", what,
		error != NULL ? error->message : "no reason given");
	return 1;
}

}	// namespace

int
main(int argc, char** argv)
{
	bool stall = argc == 2 && strcmp(argv[1], "stall") == 0;
	if (!stall && !(argc == 3 && strcmp(argv[1], "consume") == 0)) {
		fputs("usage: key-listener stall | consume NAME\n", stderr);
		return 2;
	}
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
	static const GDBusInterfaceVTable kStallVTable = {StallKey, NULL, NULL, {}};
	static const GDBusInterfaceVTable kConsumeVTable = {ConsumeNamedKey, NULL, NULL, {}};
	if (g_dbus_connection_register_object(bus, kListenerPath, info->interfaces[0],
			stall ? &kStallVTable : &kConsumeVTable, stall ? NULL : argv[2], NULL, &error) == 0)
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
