// SPDX-License-Identifier: MIT
// A window of the X11 backend. Its parts are in X11Window.cpp (creation,
// hints, painting), X11WindowEvents.cpp (X events into the kit's messages),
// X11WindowSelection.cpp (the clipboard and the primary selection) and
// X11WindowDesktop.cpp (the user's time, attention, the busy pointer).
#ifndef PLATFORM_X11_X11_WINDOW_H
#define PLATFORM_X11_X11_WINDOW_H

#include <NativeWindow.h>

namespace BPrivate {

struct X11WindowData;
class X11WindowSystem;

class X11Window final : public NativeWindow {
public:
	/// Makes the (unmapped) X window on the process's connection.
	static X11Window* Create(X11WindowSystem& system, const WindowAttributes& attributes);
	~X11Window() override;

	int EventFD() const override;
	bool HasPendingEvents() const override;
	void ProcessEvents(EventSink& sink, bool updatesOnly) override;

	void Map() override;
	void Unmap() override;
	bool UserIsElsewhere() const override;
	void SetDemandsAttention(bool demands) override;
	void SetBusyPointer(bool busy) override;
	void Activate() override;
	void Move(BPoint leftTop) override;
	void Resize(float width, float height) override;
	void SetTitle(const char* title) override;
	void SetIcon(const uint32* argbPixels, int32 width, int32 height) override;
	void SetTransientFor(NativeWindowName owner) override;

	Painter& BeginPaint(BRect dirty) override;
	void EndPaint(BRect dirty) override;
	void Show(BRect rect) override;

	void OwnSelection(bool clipboard, const char* text) override;
	void RequestSelection(bool clipboard, size_t maxBytes) override;
	int MillisecondsToDeadline() const override;

	void Flush() override;
	NativeWindowName Name() const override;
	std::string HelperArgument() const override;

private:
	X11Window();
	X11WindowData* fData;
};

}	// namespace BPrivate

#endif
