// The synthesised tone: its pitch, its length, its loudness and that it starts
// and ends without a click; and that Beep goes to the test recorder.

#include "platform/beep.h"
#include "platform/tone_synth.h"

#include <QtTest>

#include <algorithm>
#include <cmath>
#include <cstdlib>

class TstUpdateRunTones : public QObject {
    Q_OBJECT
private slots:
    void toneHasItsLengthAndSoftEdges_data()
    {
        QTest::addColumn<uint>("hz");
        QTest::addColumn<uint>("ms");
        QTest::addColumn<uint>("rate");
        QTest::newRow("failure 262/100") << 262u << 100u << 48000u;
        QTest::newRow("failure 262/400") << 262u << 400u << 48000u;
        QTest::newRow("success 523/200") << 523u << 200u << 48000u;
        QTest::newRow("success 659/200") << 659u << 200u << 48000u;
        QTest::newRow("success 784/200") << 784u << 200u << 48000u;
        QTest::newRow("success 1046/400") << 1046u << 400u << 48000u;
        QTest::newRow("high 4000/200 at 44.1 kHz") << 4000u << 200u << 44100u;
        QTest::newRow("tone shorter than two fades") << 523u << 6u << 48000u;
    }

    void toneHasItsLengthAndSoftEdges()
    {
        QFETCH(uint, hz);
        QFETCH(uint, ms);
        QFETCH(uint, rate);
        const std::vector<int16_t> samples = platform::SynthesiseTone(hz, ms, rate);
        QCOMPARE(samples.size(), size_t(uint64_t(rate) * ms / 1000));
        QCOMPARE(samples.front(), int16_t(0));
        QVERIFY(std::abs(samples.back()) <= 1);

        const double peak = platform::kToneAmplitude * 32767.0;
        int loudest = 0;
        for (const int16_t s : samples)
            loudest = std::max(loudest, std::abs(int(s)));
        QVERIFY(loudest <= int(std::lround(peak)));
        if (ms >= 20)
            QVERIFY2(loudest >= int(peak * 0.98), qPrintable(QString::number(loudest)));

        // No click: neighbouring samples differ no more than the sine and the
        // fade's envelope together allow.
        const size_t fade = std::min<size_t>(size_t(rate) * platform::kToneFadeMs / 1000, samples.size() / 3);
        const double maxStep = peak * (2.0 * M_PI * hz / rate + M_PI / 2.0 / double(fade)) + 1.0;
        for (size_t i = 1; i < samples.size(); ++i)
            QVERIFY2(std::abs(int(samples[i]) - int(samples[i - 1])) <= maxStep, qPrintable(QString::number(i)));

        // The pitch: a sine of hz crosses zero 2 * hz times a second. Samples
        // that round to 0 at the faded edges are passed over.
        int crossings = 0;
        int lastSign = 0;
        for (const int16_t s : samples) {
            const int sign = (s > 0) - (s < 0);
            if (sign != 0 && lastSign != 0 && sign != lastSign)
                ++crossings;
            if (sign != 0)
                lastSign = sign;
        }
        const double expected = 2.0 * hz * samples.size() / rate;
        QVERIFY2(std::abs(crossings - expected) <= 2.0,
                 qPrintable(QStringLiteral("%1 zero crossings, %2 expected").arg(crossings).arg(expected)));
    }

    void fadeIsGradual()
    {
        const std::vector<int16_t> samples = platform::SynthesiseTone(1000, 100, 48000);
        const size_t fade = 48000 * platform::kToneFadeMs / 1000;
        // The first millisecond stays well below the peak; after the fade the tone is at full level.
        auto loudestIn = [&](size_t from, size_t to) {
            int loudest = 0;
            for (size_t i = from; i < to; ++i)
                loudest = std::max(loudest, std::abs(int(samples[i])));
            return loudest;
        };
        const double peak = platform::kToneAmplitude * 32767.0;
        QVERIFY(loudestIn(0, 48) < peak * 0.15);
        QVERIFY(loudestIn(fade, fade + 96) > peak * 0.95);
        QVERIFY(loudestIn(samples.size() - 48, samples.size()) < peak * 0.15);
    }

    void nothingForZeroDuration() { QVERIFY(platform::SynthesiseTone(440, 0, 48000).empty()); }

    void beepGoesToTheRecorder()
    {
        QList<QPair<uint, uint>> tones;
        platform::SetBeepRecorder([&](uint32_t hz, uint32_t ms) { tones.append({hz, ms}); });
        platform::Beep(262, 100);
        platform::Beep(1046, 400);
        platform::SetBeepRecorder({});
        QCOMPARE(tones, (QList<QPair<uint, uint>>{{262, 100}, {1046, 400}}));
    }
};

QTEST_GUILESS_MAIN(TstUpdateRunTones)
#include "tst_update_run_tones.moc"
