#pragma once

#include <QList>
#include <QString>

#include <optional>

// What PulseAudio knows about a capture source beyond Qt's device list: whether it is part of
// the machine (form factor, bus) and whether it only mirrors an output.
struct PulseSourceInfo
{
    QString name; // the id Qt's device list uses
    QString description;
    QString formFactor; // "device.form_factor": "internal", "webcam", "headset", …
    QString bus; // "device.bus": "pci", "usb", "bluetooth", …
    bool isMonitor = false;

    // The machine's own microphone: an internal form factor, or no form factor on an on-board
    // bus. Monitors of outputs never count.
    bool isBuiltIn() const;

    // Every source of the running sound server; none when no server answers.
    static std::optional<QList<PulseSourceInfo>> list();
    // The first built-in source in the server's order.
    static std::optional<PulseSourceInfo> findBuiltInMicrophone();
};
