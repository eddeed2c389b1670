// SPDX-License-Identifier: MIT
#ifndef _MESSAGE_H
#define _MESSAGE_H

#include <AppDefs.h>
#include <Point.h>
#include <Rect.h>
#include <SupportDefs.h>

#include <sys/types.h>

enum {
	B_INT32_TYPE = 'LONG',
	B_INT64_TYPE = 'LLNG',
	B_BOOL_TYPE = 'BOOL',
	B_FLOAT_TYPE = 'FLOT',
	B_POINT_TYPE = 'BPNT',
	B_RECT_TYPE = 'RECT',
	B_POINTER_TYPE = 'PNTR',
	B_RAW_TYPE = 'RAWT'
};

/// A message: a code in `what` and named data fields. Each Add appends one
/// value under a name; Find reads the index-th value of that name.
class BMessage {
public:
	BMessage();
	explicit BMessage(uint32 what);
	BMessage(const BMessage& other);
	BMessage& operator=(const BMessage& other);
	virtual ~BMessage();

	status_t AddInt32(const char* name, int32 value);
	status_t AddInt64(const char* name, int64 value);
	status_t AddBool(const char* name, bool value);
	status_t AddFloat(const char* name, float value);
	status_t AddString(const char* name, const char* value);
	status_t AddPoint(const char* name, BPoint value);
	status_t AddRect(const char* name, BRect value);
	status_t AddPointer(const char* name, const void* value);
	/// Bytes of any value, NUL included, kept as a copy.
	status_t AddData(const char* name, type_code type, const void* data, ssize_t numBytes);

	status_t FindInt32(const char* name, int32* value) const;
	status_t FindInt32(const char* name, int32 index, int32* value) const;
	status_t FindInt64(const char* name, int64* value) const;
	status_t FindBool(const char* name, bool* value) const;
	status_t FindFloat(const char* name, float* value) const;
	/// The string stays owned by the message and valid until the message is
	/// emptied, assigned to or deleted; adding fields does not move it.
	status_t FindString(const char* name, const char** value) const;
	status_t FindString(const char* name, int32 index, const char** value) const;
	status_t FindPoint(const char* name, BPoint* value) const;
	status_t FindRect(const char* name, BRect* value) const;
	status_t FindPointer(const char* name, void** value) const;
	/// The bytes stay owned by the message, as FindString's string does.
	status_t FindData(const char* name, type_code type, const void** data,
		ssize_t* numBytes) const;

	/// Convenience readers: the value, or the given default when absent.
	int32 GetInt32(const char* name, int32 defaultValue) const;
	bool GetBool(const char* name, bool defaultValue) const;
	const char* GetString(const char* name, const char* defaultValue) const;

	bool HasField(const char* name) const;
	int32 CountFields() const;
	bool IsEmpty() const;
	void MakeEmpty();

	uint32 what;

private:
	struct Field;
	status_t Append(const char* name, type_code type, const Field& value);
	const Field* Lookup(const char* name, type_code type, int32 index) const;
	/// Every Find: looks the field up and hands read(field) to value.
	template<typename Value, typename Read>
	status_t FindValue(const char* name, type_code type, int32 index, Value* value,
		Read read) const;

	struct Data;
	Data* fData;
};

#endif
