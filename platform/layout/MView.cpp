#include <MView.h>

#include <algorithm>

minimax minimax::ResolvedBy(const minimax& natural) const
{
	minimax resolved;
	resolved.minWidth = std::max(minWidth, natural.minWidth);
	resolved.minHeight = std::max(minHeight, natural.minHeight);
	resolved.maxWidth = std::clamp(maxWidth < 0 ? natural.maxWidth : maxWidth,
		resolved.minWidth, std::max(resolved.minWidth, kLayoutUnlimited));
	resolved.maxHeight = std::clamp(maxHeight < 0 ? natural.maxHeight : maxHeight,
		resolved.minHeight, std::max(resolved.minHeight, kLayoutUnlimited));
	resolved.weight = weight < 0 ? natural.weight : weight;
	return resolved;
}

MView::MView(const minimax& limits)
	: fGivenLimits(limits), fPlacedFrame{0, 0, 0, 0}
{
}

MView::~MView() = default;

minimax MView::Limits()
{
	return fGivenLimits.ResolvedBy(NaturalLimits());
}

int MView::NaturalLabelWidth()
{
	return -1;
}

void MView::SetLabelWidth(int)
{
}
