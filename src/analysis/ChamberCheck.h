#ifndef QUORVEL_CHAMBERCHECK_H
#define QUORVEL_CHAMBERCHECK_H
// The check that the same five chambers were mounted over the whole span of
// an alignment tree: the sums of the production numbers at three times
// (entries 1, n/2 and n-1) must agree, else a banner says so. The run goes on
// either way.

class qreco;

namespace quorvel {

// Prints the eight-line banner when the production sums at times[0..2]
// differ; returns true when they agree.
bool CheckSameChambers(qreco &reco, const int times[3]);

} // namespace quorvel

#endif
