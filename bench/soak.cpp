// Soak: cycles of "Conectar", "Executar SQL", fetching every row (Ctrl+End)
// and "Commit" in one window, printing resident memory at the start and the
// end (goal: growth under 5%) and the cycles per second.
//
// usage: soak <server path> <user> <password>   (table SMALL; SOAK_CYCLES, 10000)

#include "BenchSupport.h"

#include <algorithm>

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s <server path> <user> <password>\n", argv[0]);
        return 2;
    }
    const QString path = QString::fromLocal8Bit(argv[1]);
    const QString user = QString::fromLocal8Bit(argv[2]);
    const QString password = QString::fromLocal8Bit(argv[3]);
    const int cycles = std::max(2, std::atoi(bench::env("SOAK_CYCLES", "10000").c_str()));
    const int every = std::max(1, cycles / 10);

    app::TApplication::blockStopSignals();
    app::TApplication application(argc, argv);
    bench::Window w;
    const QString sql = QStringLiteral("SELECT ID, NAME, TS, AMOUNT FROM SMALL");

    auto cycle = [&] {
        w.connect(path, user, password);
        w.run(sql);
        w.ctrlEnd();
        bench::settle();
        if (w.form->IBQuery1->rowCount() != 10 || !w.form->IBQuery1->endOfResult())
            bench::die("the cycle did not show the 10 rows");
        bench::must("Commit", [&] { w.form->Button2Click(nullptr); });
    };

    const long long beforeAny = bench::rssBytes();
    // The first cycle loads the client library and its plugins, builds the
    // fonts' caches and the catalogue knowledge; the soak starts after it.
    cycle();
    const long long start = bench::rssBytes();
    const long long heapStart = bench::heapInUse();
    std::printf("resident before the first cycle: %.1f MiB\n", double(beforeAny) / 1048576.0);
    std::printf("resident at the start (after cycle 1): %.1f MiB; heap in use %.1f KiB\n", double(start) / 1048576.0,
                double(heapStart) / 1024.0);

    long long peak = start;
    QElapsedTimer clock;
    clock.start();
    for (int i = 2; i <= cycles; ++i) {
        cycle();
        if (i % every == 0) {
            const long long now = bench::rssBytes();
            peak = std::max(peak, now);
            std::printf("  cycle %5d: resident %.1f MiB, heap in use %.1f KiB, %.1f cycles/s\n", i,
                        double(now) / 1048576.0, double(bench::heapInUse()) / 1024.0, (i - 1) / bench::seconds(clock));
            std::fflush(stdout);
        }
    }
    const double elapsed = bench::seconds(clock);
    const long long end = bench::rssBytes();
    const long long heapEnd = bench::heapInUse();
    const double growth = 100.0 * double(end - start) / double(start);
    std::printf("resident at the end (after cycle %d): %.1f MiB (peak %.1f MiB)\n", cycles, double(end) / 1048576.0,
                double(peak) / 1048576.0);
    std::printf("heap in use at the end: %.1f KiB (%+.1f bytes per cycle)\n", double(heapEnd) / 1024.0,
                double(heapEnd - heapStart) / double(cycles - 1));
    std::printf("growth: %+.2f%% (goal under 5%%: %s)\n", growth, growth < 5.0 ? "met" : "MISSED");
    std::printf("cycles per second: %.1f (%d cycles in %.1f s)\n", (cycles - 1) / elapsed, cycles - 1, elapsed);

    app::setPresenter(nullptr);
    w.form->DestroyComponents();
    return 0;
}
