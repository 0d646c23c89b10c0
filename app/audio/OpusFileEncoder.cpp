#include "app/audio/OpusFileEncoder.h"

#include <QFile>

#include <opus/opusenc.h>

#include <cerrno>

namespace {
// In 48 kHz samples, as libopusenc counts them: three 20 ms frames.
constexpr int decisionDelaySamples = 3 * 960;

QString describe(int status)
{
    return QStringLiteral("Ogg Opus encoder: %1 (%2)")
        .arg(QString::fromUtf8(ope_strerror(status)))
        .arg(status);
}

// A file that cannot be made or written fails for the system's reason ("No space left on
// device"), which is what the user can act on; the encoder's own code says only which step.
QString describeFileFailure(int status, int systemError)
{
    const bool fileStep
        = status == OPE_CANNOT_OPEN || status == OPE_WRITE_FAIL || status == OPE_CLOSE_FAIL;
    return fileStep && systemError != 0 ? qt_error_string(systemError) : describe(status);
}
} // namespace

OpusFileEncoder::~OpusFileEncoder()
{
    if (encoder) {
        ope_encoder_destroy(encoder);
    }
}

bool OpusFileEncoder::open(const QString &path, QString *error)
{
    int status = OPE_OK;
    OggOpusComments *comments = ope_comments_create();
    if (!comments) {
        *error = describe(OPE_ALLOC_FAIL);
        return false;
    }
    ope_comments_add(comments, "ENCODER", "Tavrin");
    errno = 0;
    encoder = ope_encoder_create_file(
        QFile::encodeName(path).constData(), comments, sourceRate, 1, 0, &status);
    const int systemError = errno;
    ope_comments_destroy(comments);
    if (!encoder) {
        *error = describeFileFailure(status, systemError);
        return false;
    }
    const int settings[] = {
        ope_encoder_ctl(encoder, OPUS_SET_BITRATE(24000)),
        ope_encoder_ctl(encoder, OPUS_SET_SIGNAL(OPUS_SIGNAL_VOICE)),
        ope_encoder_ctl(encoder, OPUS_SET_VBR(1)),
        // Plain VBR: libopus constrains it unless told otherwise.
        ope_encoder_ctl(encoder, OPUS_SET_VBR_CONSTRAINT(0)),
        ope_encoder_ctl(encoder, OPUS_SET_COMPLEXITY(10)),
        ope_encoder_ctl(encoder, OPUS_SET_EXPERT_FRAME_DURATION(OPUS_FRAMESIZE_20_MS)),
        // The samples are 16-bit recordings: telling the encoder spares it modelling a noise
        // floor below that.
        ope_encoder_ctl(encoder, OPUS_SET_LSB_DEPTH(16)),
        // The default two seconds of look-ahead would all be encoded at the stop; a few frames
        // keep the stop short at any length and cost a 16 kHz voice stream nothing audible.
        ope_encoder_ctl(encoder, OPE_SET_DECISION_DELAY(decisionDelaySamples)),
    };
    for (int setting : settings) {
        if (setting != OPE_OK) {
            *error = describe(setting);
            return false;
        }
    }
    return true;
}

bool OpusFileEncoder::write(const float *samples, qint64 count, QString *error)
{
    if (!encoder) {
        *error = describe(OPE_BAD_ARG);
        return false;
    }
    errno = 0;
    const int status = ope_encoder_write_float(encoder, samples, static_cast<int>(count));
    if (status != OPE_OK) {
        *error = describeFileFailure(status, errno);
        return false;
    }
    return true;
}

bool OpusFileEncoder::finish(QString *error)
{
    if (!encoder) {
        *error = describe(OPE_BAD_ARG);
        return false;
    }
    errno = 0;
    const int status = ope_encoder_drain(encoder);
    const int systemError = errno;
    ope_encoder_destroy(encoder);
    encoder = nullptr;
    if (status != OPE_OK) {
        *error = describeFileFailure(status, systemError);
        return false;
    }
    return true;
}
