// What the page asks of an image from which nothing was cut, to say why: the
// driver's own survey, so the page never parses an image itself.
#include "survey.h"

#include <cstdint>

namespace {

D88Image surveyed; // its tables are too large for the stack

} // namespace

// The cause, as NothingCutCause's value, and the counts behind it, written
// to counts[0..3]: disks, disks whose identification sector reads, disks of
// the set, disks lettered A.
extern "C" __attribute__((used)) int32_t d88cut_survey(const char* path, int32_t* counts)
{
    const ImageSurvey survey = surveyImage(surveyed, path);
    counts[0] = survey.disks;
    counts[1] = survey.readable;
    counts[2] = survey.recognised;
    counts[3] = survey.letteredA;
    return static_cast<int32_t>(nothingCutCause(survey));
}
