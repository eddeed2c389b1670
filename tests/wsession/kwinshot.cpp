// SPDX-License-Identifier: MIT
// Writes the pixels of a part of KWin's screen, given in the desktop's
// logical pixels, at the output's own resolution to standard output as a PPM
// image: asks KWin's screenshot service on the session bus for them through
// a pipe.
//
//   kwinshot X Y WIDTH HEIGHT
#include <gio/gio.h>
#include <gio/gunixfdlist.h>

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace {

// QImage's formats, as the service names them.
const guint32 kFormatRGB32 = 4;
const guint32 kFormatARGB32 = 5;
const guint32 kFormatARGB32Premultiplied = 6;

int
Fail(const std::string& sentence)
{
	fprintf(stderr, "kwinshot: %s\n", sentence.c_str());
	return 1;
}

guint32
Number(GVariant* results, const char* key)
{
	guint32 value = 0;
	g_variant_lookup(results, key, "u", &value);
	return value;
}

}	// namespace


int
main(int argc, char** argv)
{
	if (argc != 5)
		return Fail("usage: kwinshot X Y WIDTH HEIGHT");
	GError* error = NULL;
	GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, NULL, &error);
	if (bus == NULL)
		return Fail(std::string("cannot reach the session bus: ") + error->message);
	int ends[2];
	if (pipe2(ends, O_CLOEXEC) != 0)
		return Fail(std::string("cannot make a pipe: ") + strerror(errno));
	GUnixFDList* descriptors = g_unix_fd_list_new_from_array(&ends[1], 1);

	GVariantBuilder options;
	g_variant_builder_init(&options, G_VARIANT_TYPE("a{sv}"));
	g_variant_builder_add(&options, "{sv}", "include-cursor", g_variant_new_boolean(FALSE));
	g_variant_builder_add(&options, "{sv}", "native-resolution", g_variant_new_boolean(TRUE));
	GVariant* reply = g_dbus_connection_call_with_unix_fd_list_sync(bus, "org.kde.KWin",
		"/org/kde/KWin/ScreenShot2", "org.kde.KWin.ScreenShot2", "CaptureArea",
		g_variant_new("(iiuua{sv}h)", atoi(argv[1]), atoi(argv[2]), (guint32)atoi(argv[3]),
			(guint32)atoi(argv[4]), &options, 0), G_VARIANT_TYPE("(a{sv})"),
		G_DBUS_CALL_FLAGS_NONE, 20000, descriptors, NULL, NULL, &error);
	g_object_unref(descriptors);
	if (reply == NULL)
		return Fail(std::string("KWin took no picture of the screen: ") + error->message);
	GVariant* results = g_variant_get_child_value(reply, 0);
	guint32 width = Number(results, "width");
	guint32 height = Number(results, "height");
	guint32 stride = Number(results, "stride");
	guint32 format = Number(results, "format");
	if (width == 0 || height == 0 || stride < width * 4
		|| (format != kFormatRGB32 && format != kFormatARGB32
			&& format != kFormatARGB32Premultiplied))
		return Fail("KWin described its picture in a way this program cannot read");

	// The service writes the picture into the pipe after its answer.
	std::vector<unsigned char> pixels((size_t)stride * height);
	size_t got = 0;
	while (got < pixels.size()) {
		ssize_t count = read(ends[0], pixels.data() + got, pixels.size() - got);
		if (count < 0 && errno == EINTR)
			continue;
		if (count <= 0)
			return Fail("KWin's picture ended early");
		got += (size_t)count;
	}
	printf("P6\n%u %u\n255\n", width, height);
	// 32 bits a pixel in the machine's order: blue, green, red, alpha here.
	std::vector<unsigned char> row(width * 3);
	for (guint32 y = 0; y < height; y++) {
		const guint32* source = reinterpret_cast<const guint32*>(pixels.data() + (size_t)y * stride);
		for (guint32 x = 0; x < width; x++) {
			row[x * 3] = (source[x] >> 16) & 0xff;
			row[x * 3 + 1] = (source[x] >> 8) & 0xff;
			row[x * 3 + 2] = source[x] & 0xff;
		}
		fwrite(row.data(), 1, row.size(), stdout);
	}
	return fflush(stdout) == 0 ? 0 : Fail("cannot write the picture");
}
