// fake-ai-service [--port N] [--script answers.json] [--requests received.jsonl]
// Serves scripted answers (see FakeAIService::loadScript) on 127.0.0.1, prints "PORT <n>" once it
// listens, appends every request it receives to the requests file as one JSON line, and runs
// until it is terminated.
#include "tests/support/lib/FakeAIService.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QJsonDocument>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption portOption(QStringLiteral("port"),
        QStringLiteral("Port (0: any free one)."), QStringLiteral("port"), QStringLiteral("0"));
    const QCommandLineOption scriptOption(
        QStringLiteral("script"), QStringLiteral("JSON file of answers."), QStringLiteral("file"));
    const QCommandLineOption requestsOption(QStringLiteral("requests"),
        QStringLiteral("File that receives one JSON line per request."), QStringLiteral("file"));
    parser.addOptions({portOption, scriptOption, requestsOption});
    // Exits by itself after --help or on an unknown option, so the code below sees only known
    // ones.
    parser.process(app);

    FakeAIService service;
    if (parser.isSet(scriptOption)) {
        QFile file(parser.value(scriptOption));
        if (!file.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "cannot read %s\n", qPrintable(file.fileName()));
            // Status 2 stands for a file that cannot be used, 1 for a port that cannot be opened.
            return 2;
        }
        QString error;
        if (!service.loadScript(QJsonDocument::fromJson(file.readAll()).object(), &error)) {
            std::fprintf(stderr, "bad script: %s\n", qPrintable(error));
            return 2;
        }
    }
    QFile requests(parser.value(requestsOption));
    // Append keeps the lines of earlier runs. Without the option the file stays closed, which the
    // handler below checks for.
    if (parser.isSet(requestsOption) && !requests.open(QIODevice::Append)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(requests.fileName()));
        return 2;
    }
    // Connected before start(), so the first request is recorded too.
    QObject::connect(&service, &FakeAIService::requestReceived, &service,
        [&requests](const FakeAIService::Request &request) {
            if (requests.isOpen()) {
                // Compact output has no line breaks, which keeps one request on one line.
                requests.write(QJsonDocument(FakeAIService::requestToJson(request))
                                   .toJson(QJsonDocument::Compact)
                    + '\n');
                // The program runs until it is terminated, so a buffered line could be lost;
                // flushing also lets a reader follow along.
                requests.flush();
            }
        });
    if (!service.start(quint16(parser.value(portOption).toUShort()))) {
        std::fprintf(stderr, "cannot listen\n");
        return 1;
    }
    // Asks the service for the port, because with the default of 0 the number is known only once
    // it listens.
    std::printf("PORT %u\n", unsigned(service.port()));
    // On a pipe the line would otherwise stay in the buffer while exec() runs.
    std::fflush(stdout);
    return app.exec();
}
