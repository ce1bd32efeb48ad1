#ifndef QUORVEL_ALIGNMENTQUALITY_H
#define QUORVEL_ALIGNMENTQUALITY_H
// The quality cut of an alignment reading: no analysis or global error and a
// rotation within +-0.707. As a selection for TTree::Draw, and the same test
// in code for readings already in memory.

namespace quorvel {

constexpr const char *kAlignmentQualityCut = "anal_err==0 && glob_err==0 && rotZ<0.707 && rotZ>-0.707";

inline bool PassesAlignmentQuality(int anal_err, int glob_err, double rotZ)
{
   return anal_err == 0 && glob_err == 0 && rotZ < 0.707 && rotZ > -0.707;
}

} // namespace quorvel

#endif
