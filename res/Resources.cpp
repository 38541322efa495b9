// The library of the compiled-in resources. Qt links their initialisation into
// every program that links this library, so no code of its own is needed here.
