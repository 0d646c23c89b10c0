#pragma once

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>

#include <functional>

class AIConfig;
class AIModelService;
class SearchableModelPicker;

// What the settings panes that offer a default model share: the section is built again as an
// API key comes or goes, and its picker follows the catalogue.
namespace ModelSection {

enum class Choice { transform, voice };

// Awaits whether a key is stored, then calls build(keyPresent) unless owner is gone by then.
QCoro::Task<> rebuild(
    QPointer<QObject> owner, AIConfig *config, std::function<void(bool keyPresent)> build);

// A picker of choice's models bound to the configured default; its list follows service.
SearchableModelPicker *picker(
    AIConfig *config, AIModelService *service, Choice choice, const QString &placeholder);

} // namespace ModelSection
