// A decompression library with nothing but the interface's one entry, ruxdecompress: the stored
// bytes are one zstd frame, written out whole however large they grow.
#include <zstd.h>

#include <cstdio>
#include <memory>
#include <vector>

extern "C" __attribute__((visibility("default"))) int ruxdecompress(const char* stored, const char* output) {
    struct Closer {
        void operator()(std::FILE* f) const { std::fclose(f); }
    };
    std::unique_ptr<std::FILE, Closer> in(std::fopen(stored, "rb"));
    std::unique_ptr<std::FILE, Closer> out(std::fopen(output, "wb"));
    std::unique_ptr<ZSTD_DStream, size_t (*)(ZSTD_DStream*)> stream(ZSTD_createDStream(), ZSTD_freeDStream);
    if (!in || !out || !stream) return 1;
    std::vector<char> inBuffer(ZSTD_DStreamInSize()), outBuffer(ZSTD_DStreamOutSize());
    size_t last = 1;  // 0 once a frame has ended
    while (size_t got = std::fread(inBuffer.data(), 1, inBuffer.size(), in.get())) {
        ZSTD_inBuffer src{inBuffer.data(), got, 0};
        while (src.pos < src.size) {
            ZSTD_outBuffer dst{outBuffer.data(), outBuffer.size(), 0};
            last = ZSTD_decompressStream(stream.get(), &dst, &src);
            if (ZSTD_isError(last)) return 2;
            if (std::fwrite(outBuffer.data(), 1, dst.pos, out.get()) != dst.pos) return 3;
        }
    }
    return last == 0 && !std::ferror(in.get()) ? 0 : 4;
}
