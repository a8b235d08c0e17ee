#pragma once
// Integer row lists: for every row number from 1 up, a short list of 32-bit integers (the
// elements that use a node, the nodes of a face). Rows come in blocks of 4096, so growth
// never moves a row; a row keeps its values in cells of four, the first in the row's head
// cell and the rest in cells taken from pools of 4096 cells, so millions of short rows
// cost few allocations. Cells that rows give up go to the front of a free list and are
// reused; pools are released only by Def, Clear and End.
//
// Reads of rows beyond the capacity (or below 1) give empty rows; writes grow the list.
// A write that cannot get its memory reports SYS_ERROR_MEMORY and leaves the row as it
// was; a write to a row below 1 reports SYS_ERROR_VALUE.
// Errors, allocation and object conventions: kit/system/vsy_Error.h.

struct vsy_CVectCell
{
    vsy_CVectCell* next; // the row's next cell, null at its last
    int values[4];
};

struct vsy_CVect
{
    int ierr;
    int capacity;  // rows addressable without growth: nblocks * 4096
    int npools;
    int nblocks;
    int** counts;  // per block: 4096 row counts
    int maxrow;    // highest row written since Def (Del of that row lowers it by one)
    vsy_CVectCell* freelist;
    vsy_CVectCell** heads; // per block: 4096 head cells
    vsy_CVectCell** pools; // npools arrays of 4096 cells
    int nfree;     // cells on the free list
};

vsy_CVect* vsy_CVectBegin();
void vsy_CVect_Construct(vsy_CVect* cvect);
void vsy_CVect_Destruct(vsy_CVect* cvect);
void vsy_CVectEnd(vsy_CVect* cvect);
// Frees all storage and makes room for n rows (whole blocks), every row empty.
void vsy_CVectDef(vsy_CVect* cvect, int n);
// Frees all storage and makes room for one block.
void vsy_CVectClear(vsy_CVect* cvect);
// The row's values become values[0..n-1].
void vsy_CVectSet(vsy_CVect* cvect, int row, int n, const int* values);
// Value i (from 0) of the row; the row grows to i + 1 values, zeros between.
void vsy_CVectSetOne(vsy_CVect* cvect, int row, int i, int value);
void vsy_CVectAppend(vsy_CVect* cvect, int row, int value);
// Removes the first occurrence of the value; found 1 when it was there.
void vsy_CVectRemove(vsy_CVect* cvect, int row, int value, int* found);
void vsy_CVectDel(vsy_CVect* cvect, int row);
void vsy_CVectNum(vsy_CVect* cvect, int row, int* n);
// The largest count of any row.
void vsy_CVectMaxNum(vsy_CVect* cvect, int* n);
int vsy_CVectMaxRow(vsy_CVect* cvect, int* row);
// The row's count and values; values holds at least vsy_CVectMaxNum entries.
void vsy_CVectGet(vsy_CVect* cvect, int row, int* n, int* values);
// Exactly n values: the row's first min(n, count), then zeros.
void vsy_CVectGetFixed(vsy_CVect* cvect, int row, int n, int* values);
// Value i of the row, 0 when the row has no value i.
void vsy_CVectGetOne(vsy_CVect* cvect, int row, int i, int* value);
// Rows 1 to the source's highest row become the source's rows; rows above stay.
void vsy_CVectCopy(vsy_CVect* cvect, vsy_CVect* source);
// 1 when capacity, highest row, largest count and every row up to the highest agree.
void vsy_CVectSame(vsy_CVect* cvect, vsy_CVect* other, int* flag);
