#pragma once

#include <QString>

// What the edit popup shows; result and error carry their text.
struct EditPopupState
{
    enum class Case { idle, recording, processing, result, error };

    Case kind = Case::idle;
    QString text;

    static EditPopupState idle() { return {Case::idle, {}}; }
    static EditPopupState recording() { return {Case::recording, {}}; }
    static EditPopupState processing() { return {Case::processing, {}}; }
    static EditPopupState result(const QString &text) { return {Case::result, text}; }
    static EditPopupState error(const QString &text) { return {Case::error, text}; }

    friend bool operator==(const EditPopupState &, const EditPopupState &) = default;
};
