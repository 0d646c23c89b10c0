#include "app/ai/DecodingError.h"

namespace {
QString describe(const QString &path, const QString &problem)
{
    QString text
        = QStringLiteral("The data couldn’t be read because it isn’t in the correct format.");
    if (!problem.isEmpty()) {
        text += QStringLiteral(" (") + (path.isEmpty() ? QString() : path + QStringLiteral(": "))
            + problem + QLatin1Char(')');
    }
    return text;
}
} // namespace

DecodingError::DecodingError(const QString &path, const QString &problem)
    : std::runtime_error(describe(path, problem).toStdString())
    , where(path)
    , text(describe(path, problem))
{
}
