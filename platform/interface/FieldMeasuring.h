// SPDX-License-Identifier: MIT
// Text fields are measured with no lock held: the window's lock is held
// only to copy a field's text and font and to hand the finished layout
// back, so neither the accessibility bridge's threads nor the window wait
// on shaping.
#ifndef PLATFORM_INTERFACE_FIELD_MEASURING_H
#define PLATFORM_INTERFACE_FIELD_MEASURING_H

#include <Font.h>

#include <memory>
#include <string>

class BTextControl;
class BWindow;

namespace BPrivate {

class TextLayout;

class FieldMeasuring {
public:
	/// What measuring a field's text needs, copied from the field.
	struct Request {
		std::string text;
		BFont font;
		std::shared_ptr<const TextLayout> earlier;

		std::shared_ptr<const TextLayout> Measure();
	};

	/// Copies what measuring the field's text needs when it has not been
	/// measured since it changed; call with its window locked.
	static bool Wanted(const BTextControl* field, Request* request);
	/// Gives the field a layout measured outside the lock, if it is still
	/// the layout of the field's text; call with its window locked.
	static void Offer(BTextControl* field, const std::shared_ptr<const TextLayout>& layout);
	/// In the window's own thread, before it draws: measures each of its
	/// fields whose text changed, with the window unlocked meanwhile, as
	/// between two messages.
	static void MeasureFieldsOf(BWindow* window);
};

}	// namespace BPrivate

#endif
