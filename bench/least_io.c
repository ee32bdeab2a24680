/* A yardstick for the tool's cost: the same job as d88cut on well-formed images (16 sectors of 256
 * bytes per track), with the least I/O: one pread per disk header, one pread per touched track, one
 * write per output file. Build: cc -O2 -o least_io least_io.c; run: least_io IMAGE (cuts into the
 * current folder). Compare whole runs of it and of d88cut on the same image, as a ratio in one run. */
#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#define TRACK_BYTES (16 * (16 + 256))
static uint8_t header[64][688];
static uint8_t track[TRACK_BYTES];
static uint8_t out[26624];

static uint32_t le32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | (uint32_t)p[3] << 24; }
static uint16_t le16(const uint8_t* p) { return (uint16_t)(p[0] | p[1] << 8); }

static int64_t disk_at[64];

/* finds sector r (C = t/2, H = t%2, N = 1) in the track buffer; returns its data or NULL. Only a
 * sector whose 256 bytes were read counts, so that no copy reads past the buffer. */
static const uint8_t* find(int t, int r, ssize_t got) {
    ssize_t pos = 0;
    while (pos + 16 <= got) {
        const uint8_t* h = track + pos;
        if (h[0] == t / 2 && h[1] == t % 2 && h[2] == r && h[3] == 1) return pos + 16 + 256 <= got ? h + 16 : NULL;
        pos += 16 + le16(h + 14);
    }
    return NULL;
}

static ssize_t load(int fd, int d, int t) {
    uint32_t off = le32(header[d] + 0x20 + 4 * t);
    if (!off) return 0;
    return pread(fd, track, TRACK_BYTES, disk_at[d] + off);
}

static int cut(int fd, int d, const char* name, int t, int r, int sectors) {
    int done = 0, loaded = -1;
    ssize_t got = 0;
    while (done < sectors) {
        if (loaded != t) { got = load(fd, d, t); loaded = t; }
        const uint8_t* s = find(t, r, got);
        if (!s) break;
        memcpy(out + done * 256, s, 256);
        ++done;
        if (r == 16) { r = 1; ++t; } else ++r;
    }
    if (!done) return 0;
    printf("cutting ... %s\n", name);
    int o = open(name, O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (o < 0) return 0;
    ssize_t w = write(o, out, (size_t)done * 256);
    close(o);
    return w == done * 256;
}

int main(int argc, char** argv) {
    if (argc != 2) { fprintf(stderr, "Usage: %s [d88file]\n", argv[0]); return 1; }
    int fd = open(argv[1], O_RDONLY);
    if (fd < 0) return 1;
    int n = 0;
    int64_t pos = 0;
    while (n < 64 && pread(fd, header[n], 688, pos) == 688) { disk_at[n] = pos; pos += le32(header[n] + 0x1c); ++n; }
    for (int d = 0; d < n; ++d) {
        ssize_t got = load(fd, d, 0);
        const uint8_t* id = find(0, 2, got);
        if (!id || memcmp(id + 1, ":borquinPC-88SR", 15)) continue;
        fprintf(stderr, "Disk %c \x82\xF0\x94\x46\x8E\xAF\x82\xB5\x82\xDC\x82\xB5\x82\xBD.\n", id[0]);
        if (id[0] != 'A') continue;
        cut(fd, d, "PROG", 1, 1, 104);
        char name[8];
        for (int k = 0; k < 12; ++k) { snprintf(name, sizeof name, "MUS%02d", k); cut(fd, d, name, 62 + k, 9, 16); }
    }
    return 0;
}
