// Start, Continue and Finish until they are written: each succeeds and does nothing.
#include "acquire/phases.h"

void Start(void)
{
}

void Continue(void)
{
}

void Finish(void)
{
}
