// SPDX-License-Identifier: MIT
#include "FieldMeasuring.h"

#include <OS.h>
#include <TextControl.h>
#include <Window.h>

#include "TextEditState.h"
#include "TextLayout.h"
#include "WindowPrivate.h"

#include <algorithm>
#include <vector>

namespace BPrivate {

namespace {

// The text fields among view and the views below it.
void
CollectFields(BView* view, std::vector<BTextControl*>& fields)
{
	if (BTextControl* field = dynamic_cast<BTextControl*>(view))
		fields.push_back(field);
	// Goes on below a text field as well, so fields nested at any depth are found.
	for (int32 i = 0; BView* child = view->ChildAt(i); i++)
		CollectFields(child, fields);
}

std::vector<BTextControl*>
FieldsOf(BWindow* window)
{
	std::vector<BTextControl*> fields;
	for (int32 i = 0; BView* child = window->ChildAt(i); i++)
		CollectFields(child, fields);
	return fields;
}

}	// namespace

std::shared_ptr<const TextLayout>
FieldMeasuring::Request::Measure()
{
	// Moves the text out, so a request can be measured only once. The request's own reference
	// keeps the earlier layout alive meanwhile.
	return std::make_shared<const TextLayout>(font, std::move(text), earlier.get());
}

bool
FieldMeasuring::Wanted(const BTextControl* field, Request* request)
{
	if (field->fEdit->layout != nullptr)
		return false;
	// Copies, since the field may change or go away once the lock is released.
	request->text = field->fEdit->text;
	field->GetFont(&request->font);
	request->earlier = field->fEdit->earlier;
	return true;
}

void
FieldMeasuring::Offer(BTextControl* field, const std::shared_ptr<const TextLayout>& layout)
{
	BFont font;
	field->GetFont(&font);
	// A layout that arrived first is kept, and one whose text or font no longer matches is
	// dropped, leaving the field to be measured later.
	if (field->fEdit->layout == nullptr && layout->Fits(font, field->fEdit->text))
		field->fEdit->layout = layout;
}

void
FieldMeasuring::MeasureFieldsOf(BWindow* window)
{
	// Other threads return with nothing measured.
	if (window->Thread() != find_thread(NULL))
		return;
	struct FieldRequest {
		BTextControl* field;
		Request request;
		std::shared_ptr<const TextLayout> layout;
	};
	std::vector<FieldRequest> requests;
	for (BTextControl* field : FieldsOf(window)) {
		FieldRequest request{field, {}, nullptr};
		if (Wanted(field, &request.request))
			requests.push_back(std::move(request));
	}
	// With nothing to measure, the window is never unlocked.
	if (requests.empty())
		return;
	// Works on the copied requests alone; the field pointers must not be followed while the window
	// is unlocked.
	WindowPrivate::RunUnlocked(window, [&] {
		for (FieldRequest& request : requests)
			request.layout = request.request.Measure();
	});
	// Another thread may have taken a field away meanwhile: only those still
	// in the window are touched, found by address.
	std::vector<BTextControl*> fields = FieldsOf(window);
	for (const FieldRequest& request : requests) {
		// A new field could have taken an old one's address; Offer then still checks the layout
		// against that field's own text and font.
		if (std::find(fields.begin(), fields.end(), request.field) != fields.end())
			Offer(request.field, request.layout);
	}
}

}	// namespace BPrivate
