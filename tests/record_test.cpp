// The record of a run, as the driver notes it while it cuts: the facts the
// drop window and the page tell, each after the line it goes with.
#include "cut.h"
#include "image_builder.h"
#include "image_survey.h"
#include "record.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

using namespace d88test;

namespace {

// Holds the three compared fields of a FactNote by value, so a whole run's notes can be kept and
// compared with a list once cutIn has returned.
struct Noted {
    Fact fact;
    Stream line;
    int32_t index;
    bool operator==(const Noted& other) const
    {
        return fact == other.fact && line == other.line && index == other.index;
    }
};

// Lets a failed comparison show a note's fields; the casts are needed because a scoped enum does
// not stream by itself.
std::ostream& operator<<(std::ostream& os, const Noted& n)
{
    return os << "{fact " << static_cast<int>(n.fact) << ", line " << static_cast<int>(n.line)
              << ", index " << n.index << "}";
}

// Filled by observe and emptied at the start of cutIn. Entry i here, in outputAtNote and in
// errorAtNote belong to the same note, so the three must grow together.
std::vector<Noted> noted;
// The bytes each stream held when each note came.
std::vector<long> outputAtNote;
std::vector<long> errorAtNote;
// The captures are open only inside cutIn, which closes them before it returns. observe measures
// them, so it may be installed only within that span.
std::FILE* outputCapture = nullptr;
std::FILE* errorCapture = nullptr;

// Asks the descriptor, not the FILE, for the size: the run writes through descriptors 1 and 2,
// which cutIn points at the same open files, and the FILE's own buffer sees none of it. Gives -1
// if fstat fails.
long sizeOf(std::FILE* capture)
{
    struct stat st = {};
    return fstat(fileno(capture), &st) == 0 ? static_cast<long>(st.st_size) : -1;
}

// Stdout is buffered when it goes to a file, so it is flushed before its size is taken; otherwise
// a line already printed would be credited to a later note. Stderr is unbuffered and needs no
// flush.
void observe(const ImageRecord& /*record*/, const FactNote& note)
{
    noted.push_back({note.fact, note.line, note.index});
    (void)std::fflush(stdout);
    outputAtNote.push_back(sizeOf(outputCapture));
    errorAtNote.push_back(sizeOf(errorCapture));
}

// The driver's run on one image, in a folder of its own, with its two
// streams caught in files.
struct CutRun {
    // A copy of the driver's record, so that a second run does not change what the first returned;
    // RecordDiskDone compares two runs this way.
    ImageRecord record;
    std::string out;
    std::string err;
};

// The rewind is needed because the duplicated descriptor shares its file offset with this FILE,
// and the run has left that offset at the end of the output.
std::string contents(std::FILE* file)
{
    std::string text;
    std::rewind(file);
    for (int c = std::fgetc(file); c != EOF; c = std::fgetc(file)) {
        text += static_cast<char>(c);
    }
    return text;
}

// Runs the driver with dir as the current folder and both standard streams sent to temporary
// files, then puts everything back. The image path should be absolute, since the folder changes
// before the image is opened. The notes stay in the globals above until the next call.
CutRun cutIn(const TempDir& dir, const std::string& image)
{
    noted.clear();
    outputAtNote.clear();
    errorAtNote.clear();
    outputCapture = std::tmpfile();
    errorCapture = std::tmpfile();
    (void)std::fflush(stdout);
    const int savedOut = dup(STDOUT_FILENO);
    const int savedErr = dup(STDERR_FILENO);
    // The old folder is kept as an open descriptor, so the way back does not depend on a path.
    const int savedDir = open(".", O_RDONLY);
    EXPECT_EQ(chdir(dir.path().c_str()), 0);
    dup2(fileno(outputCapture), STDOUT_FILENO);
    dup2(fileno(errorCapture), STDERR_FILENO);
    // Installed only once the streams are redirected, and taken off before they are restored, so
    // each size observe takes is that of this run's output.
    observeFacts(observe);
    (void)cutImage(image.c_str(), CutPlace::currentFolder());
    observeFacts(nullptr);
    (void)std::fflush(stdout);
    // Comes after the flush: text still in stdout's buffer would otherwise land in the test
    // program's own output and be missing from the capture.
    dup2(savedOut, STDOUT_FILENO);
    dup2(savedErr, STDERR_FILENO);
    EXPECT_EQ(fchdir(savedDir), 0);
    close(savedOut);
    close(savedErr);
    close(savedDir);
    // Both captures must be read before they are closed below.
    CutRun run{cutRecord(), contents(outputCapture), contents(errorCapture)};
    std::fclose(outputCapture);
    std::fclose(errorCapture);
    return run;
}

// Positions in CUT_FILES.files, which are also the positions in a record's files and in a disk's
// stops.
constexpr int32_t PROG = 0;
constexpr int32_t MUS03 = 4;
constexpr int32_t MUS05 = 6;

struct FileRow {
    FileState state;
    int32_t written;
};

// One image and what its run must leave behind. The fields from opened on are the expected
// results; those before them set up the run.
struct RecordCase {
    const char* name;
    std::vector<Disk> disks;
    bool missing;        // no image file at all
    const char* blocked; // a folder of this name stands where a file is cut
    bool opened;
    std::vector<uint8_t> letters; // of the disks of the set, in disk order
    std::vector<FileRow> files;   // all thirteen, or none for all Untried
    // Checked in every case, even where files were cut: each row with a recognised disk A expects
    // DiskA.
    NothingCutCause cause;
};

// Names the case in a failure message in place of a dump of the disks' bytes.
void PrintTo(const RecordCase& c, std::ostream* os)
{
    *os << c.name;
}

// Takes each expected length from the driver's own table, so a row here needs no second list of
// sizes.
std::vector<FileRow> allCut()
{
    std::vector<FileRow> rows(CUT_FILE_COUNT);
    std::transform(std::begin(CUT_FILES.files), std::end(CUT_FILES.files), rows.begin(),
                   [](const CutFile& file) {
                       return FileRow{FileState::Cut, file.row.length};
                   });
    return rows;
}

// Disk A up to track 65: MUS03 is half there, MUS04 on are not.
std::vector<FileRow> upToTrack65()
{
    std::vector<FileRow> rows = allCut();
    // The file that runs out partway keeps the bytes it got, 2048 of them; each later one starts
    // beyond the last track and gets none.
    rows[MUS03] = {FileState::Short, 2048};
    for (int32_t i = MUS03 + 1; i < CUT_FILE_COUNT; ++i) {
        rows[i] = {FileState::Unreadable, 0};
    }
    return rows;
}

// Only the blocked row differs: a file that cannot be written must not keep those after it from
// being cut.
std::vector<FileRow> blockedAt(int32_t index)
{
    std::vector<FileRow> rows = allCut();
    rows[index] = {FileState::NotWritten, 0};
    return rows;
}

Disk named(Disk disk, const char* name)
{
    disk.name = name;
    return disk;
}

class RecordTest : public testing::TestWithParam<RecordCase> {};

// Checks the record against the case and the folder, then replays the notes against the captured
// streams to show that each line has its own note.
TEST_P(RecordTest, HoldsWhatTheRunDid)
{
    const RecordCase& c = GetParam();
    TempDir images;
    TempDir cut;
    const std::string path = images.file("image.d88");
    if (!c.missing) {
        writeFile(path, buildImage(c.disks));
    }
    if (c.blocked != nullptr) {
        // A folder under the file's name makes opening it for writing fail, which is where the
        // EISDIR expected further down comes from.
        ASSERT_EQ(mkdir(cut.file(c.blocked).c_str(), 0700), 0);
    }
    const CutRun run = cutIn(cut, path);
    const ImageRecord& r = run.record;

    EXPECT_EQ(r.opened, c.opened);
    EXPECT_EQ(r.diskCount, static_cast<int32_t>(c.disks.size()));
    EXPECT_EQ(r.disksSeen, r.diskCount);
    std::vector<uint8_t> letters;
    for (int32_t i = 0; i < r.disksSeen; ++i) {
        // A name holds at most 16 characters: the 18 of "A NAME OF SIXTEEN!" come back as "A NAME
        // OF SIXTEE".
        EXPECT_EQ(std::string(r.disks[i].name), c.disks[i].name.substr(0, 16)) << "disk " << i;
        if (r.disks[i].recognised) {
            letters.push_back(r.disks[i].letter);
        }
    }
    EXPECT_EQ(letters, c.letters);
    EXPECT_EQ(nothingCutCause(r), c.cause);
    for (int32_t i = 0; i < CUT_FILE_COUNT; ++i) {
        const FileFact& file = r.files[i];
        // The name and expected length are checked for Untried files too, so the record must carry
        // them even when no disk could be cut from.
        const FileRow want = c.files.empty() ? FileRow{FileState::Untried, 0} : c.files[i];
        EXPECT_STREQ(file.name, CUT_FILES.files[i].name);
        EXPECT_EQ(file.state, want.state) << file.name;
        EXPECT_EQ(file.bytesWritten, want.written) << file.name;
        EXPECT_EQ(file.bytesExpected, CUT_FILES.files[i].row.length) << file.name;
        // What the record says is in the folder is what is there.
        const bool there = want.state == FileState::Cut || want.state == FileState::Short;
        if (there) {
            EXPECT_EQ(readFile(cut.file(file.name)).size(), static_cast<size_t>(want.written));
        }
    }
    if (c.blocked != nullptr) {
        // The index is fixed because the one case that blocks a name blocks MUS05; a case that
        // blocks another file needs its own index here.
        EXPECT_EQ(r.files[MUS05].error, EISDIR);
    }

    // Every line the run wrote is followed by one note that says so, before
    // the next line: the notes split the two streams into their lines.
    ASSERT_FALSE(noted.empty());
    EXPECT_EQ(noted.back(), (Noted{Fact::Finished, Stream::None, -1}));
    // Sizes up to the previous note. What a stream has gained since then is the text that the
    // current note must answer for.
    long outputTold = 0;
    long errorTold = 0;
    for (size_t i = 0; i < noted.size(); ++i) {
        const long output = outputAtNote[i];
        const long error = errorAtNote[i];
        const bool wrote = output != outputTold || error != errorTold;
        const Stream where = output != outputTold ? Stream::Output
                             : error != errorTold ? Stream::Error
                                                  : Stream::None;
        // Growth in both streams between two notes would mean that two lines share one note.
        EXPECT_FALSE(output != outputTold && error != errorTold) << "note " << i << " " << noted[i];
        EXPECT_EQ(noted[i].line, where) << "note " << i << " " << noted[i];
        if (wrote) {
            const std::string& text = where == Stream::Output ? run.out : run.err;
            const long from = where == Stream::Output ? outputTold : errorTold;
            const long to = where == Stream::Output ? output : error;
            // The first newline at or after the old size must be the last new byte. If a stream
            // grows from 0 to 20, it must be at 19: an earlier one means two lines, and none means
            // an unfinished line.
            EXPECT_EQ(text.find('\n', static_cast<size_t>(from)), static_cast<size_t>(to - 1))
                << "one whole line before note " << i << " " << noted[i];
        }
        outputTold = output;
        errorTold = error;
    }
    // Catches text written after the last note, which the loop cannot see.
    EXPECT_EQ(outputTold, static_cast<long>(run.out.size())) << "every line is noted";
    EXPECT_EQ(errorTold, static_cast<long>(run.err.size())) << "every line is noted";
}

// Among the less plain rows, TwoDisksA has a second disk A without tracks, which must not spoil
// the files cut from the first, and DisksBAndA shows that letters follow disk order. Each name
// becomes part of a test name, so it may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Images, RecordTest,
    testing::Values(
        RecordCase{"DisksBAndA",
                   {named(productDisk('B'), "GAME B"), named(productDisk('A', 74), "GAME A")},
                   false,
                   nullptr,
                   true,
                   {'B', 'A'},
                   allCut(),
                   NothingCutCause::DiskA},
        RecordCase{"TrackMissingHalfwayThroughMUS03",
                   {productDisk('A', 65)},
                   false,
                   nullptr,
                   true,
                   {'A'},
                   upToTrack65(),
                   NothingCutCause::DiskA},
        RecordCase{"MUS05CannotBeWritten",
                   {productDisk('A', 74)},
                   false,
                   "MUS05",
                   true,
                   {'A'},
                   blockedAt(MUS05),
                   NothingCutCause::DiskA},
        RecordCase{"TwoDisksAOneWithoutItsTracks",
                   {productDisk('A', 74), named(productDisk('A'), "SECOND A")},
                   false,
                   nullptr,
                   true,
                   {'A', 'A'},
                   allCut(),
                   NothingCutCause::DiskA},
        RecordCase{"DiskBAlone",
                   {productDisk('B', 74)},
                   false,
                   nullptr,
                   true,
                   {'B'},
                   {},
                   NothingCutCause::NoDiskA},
        RecordCase{"NoDiskOfTheSet",
                   {named(Disk(), "EMPTY"), named(Disk(), "A NAME OF SIXTEEN!")},
                   false,
                   nullptr,
                   true,
                   {},
                   {},
                   NothingCutCause::NoSetDisk},
        RecordCase{"Missing", {}, true, nullptr, false, {}, {}, NothingCutCause::CannotOpen}),
    [](const testing::TestParamInfo<RecordCase>& row) { return std::string(row.param.name); });

// The notes of one run in order: the page shows its progress and the words
// for each line from them.
TEST(RecordNotes, ComeInTheOrderOfTheRun)
{
    TempDir images;
    TempDir cut;
    const std::string path = images.file("image.d88");
    writeFile(path, buildImage({Disk(), productDisk('A', 65)}));
    (void)cutIn(cut, path);
    // Disk 0 is empty and its note goes with no line; disk 1 is the disk A that stops after track
    // 65, and its note follows a line on the error stream.
    std::vector<Noted> want = {{Fact::Opened, Stream::None, -1},
                               {Fact::Disk, Stream::None, 0},
                               {Fact::Disk, Stream::Error, 1}};
    for (int32_t i = 0; i < CUT_FILE_COUNT; ++i) {
        // Files after MUS03 have nothing to read, so no Cutting line is printed for them, yet each
        // still gets its FileDone. MUS03 gets three notes: Cutting, ShortRead, FileDone.
        if (i <= MUS03) {
            want.push_back({Fact::Cutting, Stream::Output, i});
        }
        if (i == MUS03) {
            want.push_back({Fact::ShortRead, Stream::Error, i});
        }
        want.push_back({Fact::FileDone, Stream::None, i});
    }
    want.push_back({Fact::Finished, Stream::None, -1});
    EXPECT_EQ(noted, want);
}

// Where each file of stoppingDiskA stops (image_builder.h).
constexpr int32_t MUS02 = 3;
constexpr int32_t MUS08 = 9;

// A file and the sector where its run must stop: the track number, then the C, H, R and N of the
// sector wanted there.
struct StopRow {
    int32_t file;
    StopCause cause;
    SectorAddress at;
};

// Disk B comes first to show that stops are kept per disk: it is not cut from, so its stops all
// stay None, while disk A has four.
TEST(RecordStops, SayWhereAndWhyEachRunStopped)
{
    TempDir images;
    TempDir cut;
    const std::string path = images.file("image.d88");
    const Bytes image = buildImage({productDisk('B', 74), stoppingDiskA()});
    writeFile(path, image);
    const CutRun run = cutIn(cut, path);
    const ImageRecord& r = run.record;
    ASSERT_EQ(r.disksSeen, 2);

    const DiskFact& b = r.disks[0];
    EXPECT_FALSE(b.cutFrom);
    EXPECT_FALSE(b.writeProtected);
    EXPECT_EQ(b.media, 0x00);
    // The tracks run from 0 to 74, which makes 75. Disk A below has one fewer because its track 3
    // is absent, the same gap that stops PROG.
    EXPECT_EQ(b.trackCount, 75);
    for (const RunStop& stop : b.stops) {
        EXPECT_EQ(stop.cause, StopCause::None);
    }

    const DiskFact& a = r.disks[1];
    EXPECT_TRUE(a.cutFrom);
    EXPECT_TRUE(a.writeProtected);
    EXPECT_EQ(a.media, 0x10);
    EXPECT_EQ(a.trackCount, 74);
    // The image is the two disks one after the other, so what is left after disk B is the size of
    // disk A.
    EXPECT_EQ(a.size, image.size() - buildDisk(productDisk('B', 74)).size());
    // The track is twice C plus H: track 67 is C 33, H 1, since 2 * 33 + 1 = 67.
    const StopRow want[] = {
        {PROG, StopCause::NoTrack, {3, 1, 1, 1, 1}},
        {MUS02, StopCause::Damaged, {64, 32, 0, 12, 1}},
        {MUS05, StopCause::Missing, {67, 33, 1, 13, 1}},
        {MUS08, StopCause::Renumbered, {71, 35, 1, 3, 1}},
    };
    // Puts the fields in a vector so that one comparison covers them all and a failure prints
    // them.
    const auto fieldsOf = [](const SectorAddress& at) {
        return std::vector<int32_t>({at.track, at.c, at.h, at.r, at.n});
    };
    for (const StopRow& row : want) {
        const RunStop& stop = a.stops[row.file];
        EXPECT_EQ(stop.cause, row.cause) << CUT_FILES.files[row.file].name;
        EXPECT_EQ(fieldsOf(stop.at), fieldsOf(row.at)) << CUT_FILES.files[row.file].name;
    }
    // The other files must be whole: a stop in one file must not leak into its neighbours.
    for (int32_t i = 0; i < CUT_FILE_COUNT; ++i) {
        const bool stopped = std::any_of(std::begin(want), std::end(want),
                                         [i](const StopRow& row) { return row.file == i; });
        if (!stopped) {
            EXPECT_EQ(a.stops[i].cause, StopCause::None) << CUT_FILES.files[i].name;
            EXPECT_EQ(r.files[i].state, FileState::Cut) << CUT_FILES.files[i].name;
        }
    }
    // The damaged sector holds 100 bytes where the others give 256, and the sector is left out of
    // the file: MUS02 below has three full sectors and no part of a fourth.
    EXPECT_EQ(a.stops[MUS02].dataSize, 100);
    // The ID found in place of the wanted one: H, R and N agree with 35, 1, 3, 1 and only C
    // differs.
    EXPECT_EQ(
        std::vector<uint8_t>(std::begin(a.stops[MUS08].otherId), std::end(a.stops[MUS08].otherId)),
        std::vector<uint8_t>({0x50, 1, 3, 1}));
    // The files say the same: each cut up to its stop.
    EXPECT_EQ(r.files[PROG].bytesWritten, 2 * 16 * 256);
    EXPECT_EQ(r.files[MUS02].bytesWritten, 3 * 256);
    EXPECT_EQ(r.files[MUS05].bytesWritten, 4 * 256);
    // The stop is at R 3 of track 71, so R 1 and R 2 of that track were still taken, after eight
    // sectors from the track before: 2560 bytes.
    EXPECT_EQ(r.files[MUS08].bytesWritten, 8 * 256 + 2 * 256);
}

// What a front end's listing of each disk sees, and that it changes nothing
// of the run: the same lines, files and record as a run that lists nothing.
std::vector<int32_t> listedDisks;
// One count for each entry of listedDisks, in the same order.
std::vector<int32_t> listedTracks;
std::vector<uint8_t> listedIds;

// Reads every track's IDs while the run is under way, as a front end would, to give the run a
// chance to be disturbed. The image must already stand at the disk the call is about.
void listTracks(const ImageRecord& /*record*/, int32_t disk, D88Image& image)
{
    listedDisks.push_back(disk);
    EXPECT_EQ(image.currentDisk(), disk);
    int32_t tracks = 0;
    // Room for 64 IDs of four bytes each.
    uint8_t ids[4 * 64];
    for (int32_t t = 0; t < MAX_TRACKS; ++t) {
        const int32_t got = image.readTrackIds(t, ids, sizeof ids);
        tracks += got > 0 ? 1 : 0;
        // Keeps the IDs of the track where MUS05 stops, which the test compares byte by byte; the
        // result of readTrackIds is the number of bytes filled in.
        if (disk == 1 && t == 67) {
            listedIds.assign(ids, ids + got);
        }
    }
    listedTracks.push_back(tracks);
}

TEST(RecordDiskDone, ListsEachDiskAfterItsCutAndChangesNothing)
{
    TempDir images;
    TempDir plain;
    TempDir listed;
    const std::string path = images.file("image.d88");
    writeFile(path, buildImage({productDisk('B', 74), stoppingDiskA(), named(Disk(), "EMPTY")}));
    // The run to compare with, made before any listing is installed. Both runs take the same image
    // path, so a path in their output could not make them differ.
    const CutRun alone = cutIn(plain, path);
    listedDisks.clear();
    listedTracks.clear();
    observeDisksDone(listTracks);
    const CutRun withListing = cutIn(listed, path);
    // The observer would otherwise stay installed for later tests, as cutIn resets only the one
    // for facts.
    observeDisksDone(nullptr);

    EXPECT_EQ(listedDisks, (std::vector<int32_t>{0, 1, 2}));
    // Disk A counts 74 for want of track 3, and the empty disk is listed too, with no tracks.
    EXPECT_EQ(listedTracks, (std::vector<int32_t>{75, 74, 0}));
    std::vector<uint8_t> want;
    // Fifteen IDs of four bytes, 60 in all: R 1 to 16 without 13.
    for (int r = 1; r <= 16; ++r) {
        if (r != 13) {
            want.insert(want.end(), {33, 1, static_cast<uint8_t>(r), 1});
        }
    }
    EXPECT_EQ(listedIds, want) << "track 67 lacks R13";

    EXPECT_EQ(withListing.out, alone.out);
    EXPECT_EQ(withListing.err, alone.err);
    for (const CutFile& file : CUT_FILES.files) {
        EXPECT_EQ(readFile(listed.file(file.name)), readFile(plain.file(file.name))) << file.name;
    }
    for (int32_t i = 0; i < CUT_FILE_COUNT; ++i) {
        EXPECT_EQ(withListing.record.files[i].state, alone.record.files[i].state);
        EXPECT_EQ(withListing.record.files[i].bytesWritten, alone.record.files[i].bytesWritten);
        // Only disk 1 is compared, being the disk A that the files are cut from.
        EXPECT_EQ(withListing.record.disks[1].stops[i].cause, alone.record.disks[1].stops[i].cause);
    }
}

// The survey that a front end asks before it cuts looks at the disks as the
// run does.
TEST(RecordSurvey, FindsTheDisksTheRunFinds)
{
    TempDir images;
    TempDir cut;
    const std::string path = images.file("image.d88");
    // An unknown disk, a disk B without tracks and a full disk A, so the two records are compared
    // on recognised and unrecognised disks alike.
    writeFile(path, buildImage({named(Disk(), "FIRST"), productDisk('B'), productDisk('A', 74)}));
    const CutRun run = cutIn(cut, path);
    auto image = std::make_unique<D88Image>(); // its tables are too large for the stack
    const ImageRecord surveyed = surveyRecord(*image, path.c_str());
    ASSERT_EQ(surveyed.disksSeen, run.record.disksSeen);
    for (int32_t i = 0; i < surveyed.disksSeen; ++i) {
        EXPECT_EQ(surveyed.disks[i].readable, run.record.disks[i].readable);
        EXPECT_EQ(surveyed.disks[i].recognised, run.record.disks[i].recognised);
        EXPECT_EQ(surveyed.disks[i].letter, run.record.disks[i].letter);
        EXPECT_STREQ(surveyed.disks[i].name, run.record.disks[i].name);
    }
    // The survey tries no file, whereas the run on the same image cuts them all.
    EXPECT_EQ(filesIn(surveyed, FileState::Untried), CUT_FILE_COUNT);
    EXPECT_EQ(filesIn(run.record, FileState::Cut), CUT_FILE_COUNT);
}

} // namespace
