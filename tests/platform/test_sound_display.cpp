// Wave playback and the display keep-awake: the recorder's account of plays and stops, the system
// sound service on a missing file, and the display service without an X display.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/DisplayAwake.h"
#include "platform/Sound.h"

namespace {

TEST(Sound, TheRecorderKeepsALoopThatANoStopPlayMeetsAndStopsOnANullName)
{
    SoundRecorder rec;
    SoundService* previous = SetSoundService(&rec);
    EXPECT_TRUE(PlaySoundA("C:\\Sounds\\Alarm.wav", nullptr, SND_ASYNC | SND_LOOP | SND_NOSTOP));
    EXPECT_FALSE(PlaySoundA("/s/Alarm.wav", nullptr, SND_ASYNC | SND_LOOP | SND_NOSTOP));
    EXPECT_EQ(rec.Playing(), "Alarm.wav");
    EXPECT_TRUE(PlaySoundA(nullptr, nullptr, 0));
    EXPECT_TRUE(PlaySoundA("/s/Once.wav", nullptr, SND_ASYNC | SND_NOSTOP));
    EXPECT_TRUE(PlaySoundA("/s/Once.wav", nullptr, SND_ASYNC | SND_NOSTOP));  // a single play has no length here
    EXPECT_EQ(rec.Log(), (std::vector<std::string>{"loop Alarm.wav", "loop Alarm.wav, kept", "stop", "once Once.wav",
                                                   "once Once.wav"}));
    SetSoundService(previous);
}

TEST(Sound, TheSystemServicePlaysNothingForAMissingFile)
{
    EXPECT_FALSE(GetSoundService().Play("/nonexistent/vesk/Object/Sounds/Alarm.wav", SND_ASYNC | SND_LOOP));
    EXPECT_FALSE(GetSoundService().Play("", SND_ASYNC));
    GetSoundService().Stop();
}

TEST(DisplayAwake, WithoutAnXDisplayTheSystemServiceDoesNothing)
{
    unsetenv("DISPLAY");
    DisplayAwakeService& display = GetDisplayAwakeService();
    display.KeepDisplayOn();
    display.HoldScreenSaver(true);
    display.HoldScreenSaver(false);
    display.CloseScreenSaver();
    EXPECT_FALSE(display.IsScreenSaverRunning());
}

}  // namespace
