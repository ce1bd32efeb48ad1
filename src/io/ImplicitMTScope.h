#ifndef QUORVEL_IMPLICITMTSCOPE_H
#define QUORVEL_IMPLICITMTSCOPE_H
// ROOT's implicit multi-threading for one piece of work: a tree filled while
// the scope lives compresses the baskets that fill together on ROOT's thread
// pool instead of one after the other.
//
//    quorvel::ImplicitMTScope pool(threads);
//    tree->SetImplicitMT(pool.Active());
//    ... fill ...
//    pool.End();                // or at the end of the scope
//
// threads: 0 for ROOT's own choice (the cores the process may use), 1 for
// no pool, more for that many threads. A session that already runs ROOT's
// implicit multi-threading keeps its own pool, which is then used (unless
// threads is 1) and left running; a pool this scope starts is stopped again
// by End(), so that later work of the session runs as it did before.
//
// Only trees that are filled should use it: a tree read an entry at a time
// with the pool on reads its branches as tasks of the pool, which costs far
// more than it gains; set SetImplicitMT(false) on those.

namespace quorvel {

class ImplicitMTScope {
public:
   explicit ImplicitMTScope(int threads);
   ~ImplicitMTScope();
   ImplicitMTScope(const ImplicitMTScope &) = delete;
   ImplicitMTScope &operator=(const ImplicitMTScope &) = delete;

   // Whether the trees filled now should use the pool.
   bool Active() const { return fActive; }
   // Stops the pool if this scope started it; Active() is then false.
   void End();

private:
   bool fActive = false;
   bool fStarted = false;
};

} // namespace quorvel

#endif
