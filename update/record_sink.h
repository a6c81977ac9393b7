#pragma once
// The installed log sink with a copy beside it: every line the sink gets, the
// copy gets too (the run record, in the form the memo shows it). Without an
// installed sink the copy alone gets the lines.

#include "update/log_relay.h"

#include <QString>

#include <functional>
#include <utility>

namespace update {

class TCopyingSink final : public TLogSink {
public:
    using TCopyFn = std::function<void(const QString& text)>;

    // line: a new line begins with text; continued: the last line goes on with text.
    TCopyingSink(TLogSink* inner, TCopyFn line, TCopyFn continued)
        : m_inner(inner), m_line(std::move(line)), m_continued(std::move(continued))
    {
    }
    int LineCount() const override { return m_inner != nullptr ? m_inner->LineCount() : m_lines; }
    void ContinueLastLine(const QString& text) override
    {
        if (m_inner != nullptr)
            m_inner->ContinueLastLine(text);
        m_continued(text);
    }
    void AppendLine(const QString& line) override
    {
        if (m_inner != nullptr)
            m_inner->AppendLine(line);
        ++m_lines;
        m_line(line);
    }
    void LineEnded() override
    {
        if (m_inner != nullptr)
            m_inner->LineEnded();
    }
    void ProgressShown() override
    {
        if (m_inner != nullptr)
            m_inner->ProgressShown();
    }
    void LineShown() override
    {
        if (m_inner != nullptr)
            m_inner->LineShown();
    }

private:
    TLogSink* m_inner;
    TCopyFn m_line;
    TCopyFn m_continued;
    int m_lines = 0;
};

} // namespace update
