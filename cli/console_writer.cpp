#include "cli/console_writer.h"

#include <QCoreApplication>

#include <cerrno>
#include <cstring>

namespace {

TConsoleWriter* g_current = nullptr; // the main thread's

int Index(TConsoleStream stream)
{
    return stream == TConsoleStream::Out ? 0 : 1;
}

void Write(TConsoleStream stream, const QString& text)
{
    const QByteArray bytes = text.toLocal8Bit();
    if (TConsoleWriter* writer = TConsoleWriter::Current()) {
        writer->Write(stream, bytes);
        return;
    }
    std::FILE* file = stream == TConsoleStream::Out ? stdout : stderr;
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), file);
    std::fflush(file);
}

} // namespace

TConsoleWriter::TConsoleWriter(std::FILE* out, std::FILE* err) : m_out(out), m_err(err), m_before(g_current)
{
    g_current = this;
}

TConsoleWriter::~TConsoleWriter()
{
    if (g_current == this)
        g_current = m_before;
}

TConsoleWriter* TConsoleWriter::Current()
{
    return g_current;
}

std::FILE* TConsoleWriter::File(TConsoleStream stream) const
{
    return stream == TConsoleStream::Out ? m_out : m_err;
}

void TConsoleWriter::Write(TConsoleStream stream, const QByteArray& chunk)
{
    if (chunk.isEmpty())
        return;
    // A buffer of the job's own: Qt shares buffers by counting their owners
    // in code that ThreadSanitizer cannot see.
    m_writer.Post([this, stream, chunk = QByteArray(chunk.constData(), chunk.size())] {
        if (!Failure(stream).isEmpty())
            return;
        std::FILE* file = File(stream);
        errno = 0;
        // A short write or a flush that fails: what was not written is lost
        // either way, and the reason is the system's. A line-buffered stream
        // can take the chunk, fail to pass it on and report only its error flag.
        const bool written = std::fwrite(chunk.constData(), 1, size_t(chunk.size()), file) == size_t(chunk.size()) &&
                             std::fflush(file) == 0 && std::ferror(file) == 0;
        if (written)
            return;
        const int error = errno;
        std::clearerr(file);
        std::lock_guard lock(m_mutex);
        m_failure[Index(stream)] = error != 0 ? QString::fromLocal8Bit(std::strerror(error))
                                              : QCoreApplication::translate("zentuflash", "the write failed");
    });
}

void TConsoleWriter::Drain()
{
    m_writer.Drain();
}

QString TConsoleWriter::Failure(TConsoleStream stream) const
{
    std::lock_guard lock(m_mutex);
    return m_failure[Index(stream)];
}

void WriteStandardOutput(const QString& text)
{
    Write(TConsoleStream::Out, text);
}

void WriteStandardError(const QString& text)
{
    Write(TConsoleStream::Err, text);
}
