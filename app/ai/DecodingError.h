#pragma once

#include <QString>

#include <stdexcept>

// A reply body or cached document that does not have the expected JSON shape. Like the
// platform decoder's error, it is not an AIError.
class DecodingError : public std::runtime_error
{
public:
    // path: where the mismatch sits ("choices[0].message.role"); problem: what is wrong there.
    DecodingError(const QString &path, const QString &problem);

    QString path() const { return where; }
    QString description() const { return text; }

private:
    QString where;
    QString text;
};
