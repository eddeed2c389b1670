// SPDX-License-Identifier: MIT
#ifndef BUILD_STAGE_H
#define BUILD_STAGE_H

// The stages of a build, each written once: a value here and a row in
// kBuildStages, which the pipeline, the progress window, tapesmith-build and
// the tests all read. A new stage is a value, its row, and its step in the
// pipeline.

#include <stddef.h>

/// The stages of a build, in their fixed order.
enum BuildStage {
	kStageStripSource,
	kStageGenerateSources,
	kStageCompile,
	kStageStripBinary,
	kStageMimeset,
	kStageCount	///< the number of stages; as a failed stage: after the last stage
};

/// What the progress window shows of a stage: its row's label, and the run
/// of Space fillers after the label that sets the row apart.
struct BuildStageRow {
	const char* label;
	int fillers;
};

/// One row per stage, in the order of BuildStage, which is also the order of
/// the progress window's rows top to bottom; the last entry stands for the
/// steps after the last stage (delivering the program) in failure reports.
inline constexpr BuildStageRow kBuildStages[] = {
	{"Stripping BF Source", 4},
	{"Generating C++ Sources", 4},
	{"Compiling", 6},
	{"Stripping Binary", 4},
	{"Mimesetting Binary", 4},
	{"Finishing", 0},
};
static_assert(sizeof(kBuildStages) / sizeof(kBuildStages[0]) == kStageCount + 1,
	"every stage has its row, and the steps after them theirs");

/// The row label of a stage ("Stripping BF Source", ...); for kStageCount,
/// "Finishing".
inline const char*
BuildStageLabel(BuildStage stage)
{
	return stage >= kStageStripSource && stage <= kStageCount ? kBuildStages[stage].label : "";
}

#endif
