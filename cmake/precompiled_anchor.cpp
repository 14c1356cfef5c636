// The one source file of the targets that compile the shared precompiled headers.
