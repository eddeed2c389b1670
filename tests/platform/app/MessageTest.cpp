// SPDX-License-Identifier: MIT
// Messages: adding, finding and replacing fields of each type.
#include <Message.h>

#include <gtest/gtest.h>

#include <string.h>

#include <string>

// Fills messages with fields of several types, reads them back and checks what a lookup does when
// the name, type or index does not fit. The first test reads through a copy, so copying is covered
// too; the second keeps a found pointer while its message grows.
TEST(MessageTest, FieldsAreFoundByNameTypeAndIndex)
{
	BMessage message('tsOK');
	message.AddInt32("count", 7);
	message.AddInt32("count", 9);
	message.AddString("path", "/tmp/a b");
	message.AddBool("on", true);
	message.AddFloat("x", 1.5f);
	message.AddPoint("where", BPoint(3, 4));
	message.AddRect("rect", BRect(1, 2, 3, 4));
	int target;
	message.AddPointer("source", &target);
	// The zero in the middle makes the explicit length of 3 matter: read as a C string, the data
	// would end after one byte.
	message.AddData("bytes", B_RAW_TYPE, "a\0b", 3);

	BMessage copy = message;
	// The first character lands in the highest byte: t, s, O, K are 74, 73, 4F, 4B.
	EXPECT_EQ(copy.what, (uint32)0x74734F4B);

	int32 count = 0;
	EXPECT_EQ(copy.FindInt32("count", &count), B_OK);
	EXPECT_EQ(count, 7);
	EXPECT_EQ(copy.FindInt32("count", 1, &count), B_OK);
	EXPECT_EQ(count, 9);
	EXPECT_NE(copy.FindInt32("count", 2, &count), B_OK);

	const char* path = NULL;
	ASSERT_EQ(copy.FindString("path", &path), B_OK);
	EXPECT_STREQ(path, "/tmp/a b");
	EXPECT_TRUE(copy.GetBool("on", false));
	float x = 0;
	EXPECT_EQ(copy.FindFloat("x", &x), B_OK);
	EXPECT_EQ(x, 1.5f);
	BPoint where;
	EXPECT_EQ(copy.FindPoint("where", &where), B_OK);
	EXPECT_EQ(where, BPoint(3, 4));
	BRect rect;
	EXPECT_EQ(copy.FindRect("rect", &rect), B_OK);
	EXPECT_EQ(rect, BRect(1, 2, 3, 4));
	void* source = NULL;
	EXPECT_EQ(copy.FindPointer("source", &source), B_OK);
	EXPECT_EQ(source, &target);
	const void* bytes = NULL;
	ssize_t size = 0;
	ASSERT_EQ(copy.FindData("bytes", B_RAW_TYPE, &bytes, &size), B_OK);
	EXPECT_EQ(std::string((const char*)bytes, size), std::string("a\0b", 3));
	EXPECT_NE(copy.FindData("bytes", B_STRING_TYPE, &bytes, &size), B_OK);

	// A name with another type is not a match.
	EXPECT_NE(copy.FindString("count", &path), B_OK);
	EXPECT_EQ(copy.GetInt32("missing", -3), -3);
	// Values are counted, not names: two under "count" and one under each of the seven other
	// names.
	EXPECT_EQ(copy.CountFields(), 9);

	copy.MakeEmpty();
	EXPECT_TRUE(copy.IsEmpty());
	EXPECT_EQ(message.CountFields(), 9);
}

TEST(MessageTest, AFoundStringOutlivesLaterAdditions)
{
	BMessage message(B_KEY_DOWN);
	message.AddString("bytes", "a");
	const char* bytes = NULL;
	ASSERT_EQ(message.FindString("bytes", &bytes), B_OK);
	for (int32 i = 0; i < 100; i++)
		message.AddInt32("filler", i);
	EXPECT_STREQ(bytes, "a");
	// Compares the two addresses, not the text, so the string must not have moved.
	EXPECT_EQ(message.GetString("bytes", NULL), bytes);
}
