// SPDX-License-Identifier: MIT
// Messages: a code and named, typed fields, several values to a name, kept in
// the order they were added.
#include <Message.h>


#include <deque>
#include <string>

// Typed Add methods fill one slot of a Field and pass it to Append, which stamps the name and type
// on it. Find methods go through Lookup, which needs both name and type to match, and Get methods
// wrap a Find with a default. Each message owns its Data alone, so copying a message copies the
// fields, though a pointer field copies only the address. Strings and raw data come back as
// pointers into the message, good until it is emptied, assigned to or destroyed. Nothing here
// locks, so threads sharing one message must take turns themselves.
struct BMessage::Field {
	std::string name;
	type_code type = 0;
	int64 integer = 0;
	float real = 0;
	BRect rect;
	const void* pointer = nullptr;
	std::string text;
};

// A deque, so that adding a field moves none of the others: strings handed
// out by FindString stay where they are.
struct BMessage::Data {
	std::deque<Field> fields;
};

BMessage::BMessage()
	:
	what(0),
	fData(new Data)
{
}

BMessage::BMessage(uint32 newWhat)
	:
	what(newWhat),
	fData(new Data)
{
}

// LooperShared::Post relies on this full copy: the sender may change or destroy its message as
// soon as the post returns.
BMessage::BMessage(const BMessage& other)
	:
	what(other.what),
	fData(new Data(*other.fData))
{
}

// Replaces the fields inside the existing Data, so strings handed out earlier by this message no
// longer hold.
BMessage&
BMessage::operator=(const BMessage& other)
{
	if (this != &other) {
		what = other.what;
		*fData = *other.fData;
	}
	return *this;
}

BMessage::~BMessage()
{
	delete fData;
}

// Names need not be unique: a second value under the same name and type is kept and found at index
// 1.
status_t
BMessage::Append(const char* name, type_code type, const Field& value)
{
	if (name == NULL)
		return B_BAD_VALUE;
	Field field = value;
	field.name = name;
	field.type = type;
	fData->fields.push_back(std::move(field));
	return B_OK;
}

const BMessage::Field*
BMessage::Lookup(const char* name, type_code type, int32 index) const
{
	if (name == NULL)
		return nullptr;
	for (const Field& field : fData->fields) {
		// The index counts down only on a field that matches in both type and name. With "a" as
		// int32 5, string "x" and int32 7, looking up int32 index 1 passes the 5, skips the string
		// uncounted and returns the 7.
		if (field.type == type && field.name == name && index-- == 0)
			return &field;
	}
	return nullptr;
}

// Shares the integer slot with AddInt64 and AddBool; the type code keeps them apart, so FindInt64
// does not find a value added here.
status_t
BMessage::AddInt32(const char* name, int32 value)
{
	Field field;
	field.integer = value;
	return Append(name, B_INT32_TYPE, field);
}

status_t
BMessage::AddInt64(const char* name, int64 value)
{
	Field field;
	field.integer = value;
	return Append(name, B_INT64_TYPE, field);
}

status_t
BMessage::AddBool(const char* name, bool value)
{
	Field field;
	field.integer = value ? 1 : 0;
	return Append(name, B_BOOL_TYPE, field);
}

status_t
BMessage::AddFloat(const char* name, float value)
{
	Field field;
	field.real = value;
	return Append(name, B_FLOAT_TYPE, field);
}

status_t
BMessage::AddString(const char* name, const char* value)
{
	if (value == NULL)
		return B_BAD_VALUE;
	Field field;
	field.text = value;
	return Append(name, B_STRING_TYPE, field);
}

status_t
BMessage::AddData(const char* name, type_code type, const void* data, ssize_t numBytes)
{
	if (data == NULL || numBytes < 0)
		return B_BAD_VALUE;
	Field field;
	// Stored with its length, so zero bytes inside the data survive and a length of 0 is accepted.
	field.text.assign((const char*)data, (size_t)numBytes);
	return Append(name, type, field);
}

status_t
BMessage::AddPoint(const char* name, BPoint value)
{
	Field field;
	// A point is kept as a rect with both corners on it; FindPoint reads back the left top one.
	field.rect = BRect(value, value);
	return Append(name, B_POINT_TYPE, field);
}

status_t
BMessage::AddRect(const char* name, BRect value)
{
	Field field;
	field.rect = value;
	return Append(name, B_RECT_TYPE, field);
}

status_t
BMessage::AddPointer(const char* name, const void* value)
{
	Field field;
	field.pointer = value;
	return Append(name, B_POINTER_TYPE, field);
}

// The read function picks the slot that belongs to the type. On failure the caller's value is left
// untouched, and a null value is reported as B_NAME_NOT_FOUND too.
template<typename Value, typename Read>
status_t
BMessage::FindValue(const char* name, type_code type, int32 index, Value* value,
	Read read) const
{
	const Field* field = Lookup(name, type, index);
	if (field == nullptr || value == NULL)
		return B_NAME_NOT_FOUND;
	*value = read(*field);
	return B_OK;
}

status_t
BMessage::FindInt32(const char* name, int32* value) const
{
	return FindInt32(name, 0, value);
}

status_t
BMessage::FindInt32(const char* name, int32 index, int32* value) const
{
	return FindValue(name, B_INT32_TYPE, index, value,
		[](const Field& field) { return (int32)field.integer; });
}

status_t
BMessage::FindInt64(const char* name, int64* value) const
{
	return FindValue(name, B_INT64_TYPE, 0, value,
		[](const Field& field) { return field.integer; });
}

status_t
BMessage::FindBool(const char* name, bool* value) const
{
	return FindValue(name, B_BOOL_TYPE, 0, value,
		[](const Field& field) { return field.integer != 0; });
}

status_t
BMessage::FindFloat(const char* name, float* value) const
{
	return FindValue(name, B_FLOAT_TYPE, 0, value,
		[](const Field& field) { return field.real; });
}

status_t
BMessage::FindString(const char* name, const char** value) const
{
	return FindString(name, 0, value);
}

status_t
BMessage::FindString(const char* name, int32 index, const char** value) const
{
	return FindValue(name, B_STRING_TYPE, index, value,
		[](const Field& field) { return field.text.c_str(); });
}

status_t
BMessage::FindPoint(const char* name, BPoint* value) const
{
	return FindValue(name, B_POINT_TYPE, 0, value,
		[](const Field& field) { return field.rect.LeftTop(); });
}

status_t
BMessage::FindRect(const char* name, BRect* value) const
{
	return FindValue(name, B_RECT_TYPE, 0, value,
		[](const Field& field) { return field.rect; });
}

status_t
BMessage::FindPointer(const char* name, void** value) const
{
	return FindValue(name, B_POINTER_TYPE, 0, value,
		[](const Field& field) { return const_cast<void*>(field.pointer); });
}

// Looks at the first match only. Either output may be null, so a caller can ask for the size
// alone.
status_t
BMessage::FindData(const char* name, type_code type, const void** data, ssize_t* numBytes) const
{
	const Field* field = Lookup(name, type, 0);
	if (field == nullptr)
		return B_NAME_NOT_FOUND;
	if (data != NULL)
		*data = field->text.data();
	if (numBytes != NULL)
		*numBytes = (ssize_t)field->text.size();
	return B_OK;
}

int32
BMessage::GetInt32(const char* name, int32 defaultValue) const
{
	// Left unset on purpose: it is read only when the find succeeded.
	int32 value;
	return FindInt32(name, &value) == B_OK ? value : defaultValue;
}

bool
BMessage::GetBool(const char* name, bool defaultValue) const
{
	bool value;
	return FindBool(name, &value) == B_OK ? value : defaultValue;
}

// The default is returned as it is, so it may be NULL, as BApplication::DispatchMessage passes it.
const char*
BMessage::GetString(const char* name, const char* defaultValue) const
{
	const char* value;
	return FindString(name, &value) == B_OK ? value : defaultValue;
}

// Ignores the type, so this can be true while a typed Find for the same name fails.
bool
BMessage::HasField(const char* name) const
{
	for (const Field& field : fData->fields) {
		if (name != NULL && field.name == name)
			return true;
	}
	return false;
}

// Counts values, not names: three values under one name count as 3.
int32
BMessage::CountFields() const
{
	return (int32)fData->fields.size();
}

bool
BMessage::IsEmpty() const
{
	return fData->fields.empty();
}

// Leaves the what code as it was.
void
BMessage::MakeEmpty()
{
	fData->fields.clear();
}
