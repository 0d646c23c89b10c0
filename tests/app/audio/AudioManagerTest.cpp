#include "app/audio/AudioManager.h"
#include "platform/core/UserDefaults.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {
struct Store
{
    QTemporaryDir dir;
    UserDefaults defaults {dir.filePath("settings.json")};
};
} // namespace

TEST(AudioManager, FreshDefaultsListThePseudoDevicesFirst)
{
    Store store;
    AudioManager manager(store.defaults);
    EXPECT_EQ(manager.preferredAudioFormat(), AudioFormat::opus);
    EXPECT_EQ(manager.preferredDeviceUID(), "default");
    EXPECT_FALSE(manager.isUsingFallback());
    EXPECT_EQ(manager.effectiveDeviceUID(), "default");
    const auto devices = manager.availableInputDevices();
    ASSERT_GE(devices.size(), 2);
    EXPECT_EQ(devices[0], AudioInputDevice::systemDefault());
    EXPECT_EQ(devices[1], (AudioInputDevice {"system", "Use device native", "system"}));
}

TEST(AudioManager, StoredFormatIsReadAndOnlyRawValuesCount)
{
    struct Case
    {
        const char *stored;
        AudioFormat expected;
        const char *afterwards;
    };
    for (const Case &c :
        {Case {"wav", AudioFormat::wav, "wav"}, Case {"aac", AudioFormat::aac, "aac"},
            Case {"mp3", AudioFormat::opus, "mp3"}, Case {"OPUS", AudioFormat::opus, "OPUS"}}) {
        Store store;
        store.defaults.set(AudioManager::preferredAudioFormatKey, QString::fromUtf8(c.stored));
        AudioManager manager(store.defaults);
        EXPECT_EQ(manager.preferredAudioFormat(), c.expected) << c.stored;
        EXPECT_EQ(store.defaults.stringValue(AudioManager::preferredAudioFormatKey), c.afterwards);
        manager.setPreferredAudioFormat(QStringLiteral("flac"));
        EXPECT_EQ(manager.preferredAudioFormat(), c.expected);
    }
}

TEST(AudioManager, ChoosingDevicesWritesUidAndNameAndMissingOnesFallBack)
{
    Store store;
    AudioManager manager(store.defaults);
    manager.setPreferredDeviceUID(QStringLiteral("system"));
    EXPECT_EQ(store.defaults.stringValue(AudioManager::selectedAudioInputDeviceKey), "system");
    EXPECT_EQ(store.defaults.stringValue(AudioManager::preferredAudioInputDeviceNameKey),
        "Use device native");
    EXPECT_FALSE(manager.isUsingFallback());
    EXPECT_EQ(manager.effectiveDeviceUID(), "system");

    manager.setPreferredDeviceUID(QStringLiteral("gone-usb-mic"));
    EXPECT_TRUE(manager.isUsingFallback());
    EXPECT_EQ(manager.effectiveDeviceUID(), "default");
    EXPECT_EQ(
        store.defaults.stringValue(AudioManager::selectedAudioInputDeviceKey), "gone-usb-mic");
    // The name of a device that is not listed is left as it was.
    EXPECT_EQ(store.defaults.stringValue(AudioManager::preferredAudioInputDeviceNameKey),
        "Use device native");
    // Letter case counts.
    manager.setPreferredDeviceUID(QStringLiteral("Default"));
    EXPECT_TRUE(manager.isUsingFallback());

    Store reopened;
    reopened.defaults.set(
        AudioManager::selectedAudioInputDeviceKey, QStringLiteral("gone-usb-mic"));
    AudioManager again(reopened.defaults);
    EXPECT_EQ(again.preferredDeviceUID(), "gone-usb-mic");
    EXPECT_TRUE(again.isUsingFallback());
}
