// SPDX-License-Identifier: MIT
// Where a control's Invoke sends its message: a live target's looper, and
// never a target that is gone. No X server needed.
#include <Button.h>
#include <Handler.h>
#include <Looper.h>
#include <Message.h>

#include <gtest/gtest.h>

TEST(ControlTargetTest, InvokeQueuesForALiveTargetAndRefusesAGoneOne)
{
	BLooper* looper = new BLooper("target looper");
	BHandler* target = new BHandler("target");
	looper->AddHandler(target);
	BButton button(BRect(0, 0, 10, 10), "ok", "OK", new BMessage('tsOK'));
	button.SetTarget(target);
	EXPECT_EQ(button.Invoke(), B_OK);
	EXPECT_EQ(looper->CountMessages(), 1);

	looper->RemoveHandler(target);
	EXPECT_EQ(button.Invoke(), B_BAD_HANDLER) << "a target in no looper";
	looper->AddHandler(target);
	delete target;
	EXPECT_EQ(button.Invoke(), B_BAD_HANDLER) << "a deleted target";
	EXPECT_EQ(looper->CountMessages(), 1);

	ASSERT_TRUE(looper->Lock());
	looper->Quit();
}
