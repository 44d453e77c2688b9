/*
 * Computes a bucket's totals from its own samples and its children, caching the result.
 */
#include "vision/statistics/Bucket.h"

namespace statistics {

Bucket::Totals Bucket::aggregate()
{
    if (!aggregateValid) {
        Totals totals { ownSum, ownCount };
        for (auto& [key, child] : children) {
            // Children with valid totals answer at once, so only changed branches are walked.
            const Totals below = child->aggregate();
            totals.sum += below.sum;
            totals.count += below.count;
        }
        aggregateSum = totals.sum;
        aggregateCount = totals.count;
        aggregateValid = true;
    }
    return { aggregateSum, aggregateCount };
}

} // namespace statistics
